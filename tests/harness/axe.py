"""axe-core, the accessibility checker, run in the page a browser shows (harness.cdp's or
harness.firefox's): loaded from tests/web/npm/node_modules, where install-deps.sh installs it
from the npm registry as tests/web/npm/package-lock.json pins it; nothing is fetched here."""

import json
import os

import harness as h

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "npm", "node_modules",
                      "axe-core", "axe.min.js")


def source():
    h.check(os.path.isfile(SCRIPT), f"no {os.path.normpath(SCRIPT)}: install it with `bash scripts/install-deps.sh test`")
    with open(SCRIPT, encoding="utf-8") as script:
        return script.read()


def violations(browser):
    """axe's violations of every rule it runs by default (WCAG A and AA, best practices) on the
    page as it stands, as "rule: nodes" lines."""
    found = browser.evaluate(
        "(() => { if (!window.axe) (0, eval)(" + json.dumps(source()) + ");"
        " return axe.run(document, {resultTypes: ['violations']}).then(r => r.violations.map(v =>"
        " `${v.id}: ${v.help} (${v.nodes.map(n => n.target.join(' ')).join(', ')})`)); })()")
    return found
