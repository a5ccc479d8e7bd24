// Build tool: the page's ES modules joined into one classic script, which a page opened from
// file:// can load too (module scripts need a server).
//
// Usage: node join_page.js OUTPUT ENTRY.js [NAME.js=DATAFILE]... [MODULE.js]...
// ENTRY and every MODULE are ES modules; each NAME.js=DATAFILE is a module made here whose
// only export, data, is DATAFILE's bytes as a Uint8Array. Each module becomes a function
// scope that returns its exports, run after the modules it imports. Accepted: `import {a, b
// as c} from './name.js'` and `export` before a function, class, const or let declaration.
'use strict';

const acorn = require('acorn');
const fs = require('fs');
const path = require('path');

function fail(message) {
  process.stderr.write(`join_page: ${message}\n`);
  process.exit(1);
}

const [output, entry, ...rest] = process.argv.slice(2);
if (!output || !entry) fail('usage: join_page.js OUTPUT ENTRY.js [NAME.js=DATAFILE]... [MODULE.js]...');

const sources = new Map();  // module name -> {file, text}
function addModule(file) {
  sources.set(path.basename(file), {file, text: fs.readFileSync(file, 'utf8')});
}
addModule(entry);
for (const argument of rest) {
  const equals = argument.indexOf('=');
  if (equals < 0) {
    addModule(argument);
    continue;
  }
  const name = argument.slice(0, equals), file = argument.slice(equals + 1);
  const base64 = fs.readFileSync(file).toString('base64');
  sources.set(name, {file, text: `// ${path.basename(file)}, made at build time.\n` +
    `export const data = Uint8Array.from(atob('${base64}'), function (c) { return c.charCodeAt(0); });\n`});
}

function variable(name) { return `module_${name.replace(/\.js$/, '').replace(/[^A-Za-z0-9_]/g, '_')}`; }

// Each module as a function that returns its exports, and the modules it imports.
function translate(name) {
  const {file, text} = sources.get(name);
  let tree;
  try {
    tree = acorn.parse(text, {ecmaVersion: 2022, sourceType: 'module', locations: true});
  } catch (e) {
    fail(`${file}: ${e.message}`);
  }
  const edits = [];  // [start, end, replacement], in order
  const imports = [];
  const exported = [];
  for (const node of tree.body) {
    const where = `${file}:${node.loc.start.line}`;
    if (node.type === 'ImportDeclaration') {
      const from = node.source.value;
      if (!/^\.\/[^/]+\.js$/.test(from)) fail(`${where}: only './name.js' imports are joined, not '${from}'`);
      const target = from.slice(2);
      if (!sources.has(target)) fail(`${where}: no module ${target} was given`);
      const names = node.specifiers.map(function (s) {
        if (s.type !== 'ImportSpecifier') fail(`${where}: only named imports are joined`);
        return s.imported.name === s.local.name ? s.local.name : `${s.imported.name}: ${s.local.name}`;
      });
      imports.push({target, names, where});
      edits.push([node.start, node.end, `const {${names.join(', ')}} = ${variable(target)};`]);
    } else if (node.type === 'ExportNamedDeclaration' && node.declaration && !node.source) {
      const declaration = node.declaration;
      if (declaration.type === 'VariableDeclaration') {
        for (const d of declaration.declarations) {
          if (d.id.type !== 'Identifier') fail(`${where}: only plain names are exported`);
          exported.push(d.id.name);
        }
      } else {
        exported.push(declaration.id.name);
      }
      edits.push([node.start, declaration.start, '']);
    } else if (node.type.startsWith('Export')) {
      fail(`${where}: only 'export' before a declaration is joined`);
    }
  }
  let body = '', at = 0;
  for (const [start, end, replacement] of edits) {
    body += text.slice(at, start) + replacement;
    at = end;
  }
  body += text.slice(at);
  return {imports, exported, body};
}

// Depth first from the entry: every module after those it imports.
const modules = new Map();
const order = [];
function visit(name, chain) {
  if (chain.includes(name)) fail(`modules import each other in a ring: ${[...chain, name].join(' -> ')}`);
  if (modules.has(name)) return;
  const module = translate(name);
  modules.set(name, module);
  for (const i of module.imports) {
    visit(i.target, [...chain, name]);
    for (const wanted of i.names.map(function (n) { return n.split(':')[0]; })) {
      if (!modules.get(i.target).exported.includes(wanted)) fail(`${i.where}: ${i.target} does not export ${wanted}`);
    }
  }
  order.push(name);
}
visit(path.basename(entry), []);

let script = `// The page's script, joined at build time from its modules: ${order.join(', ')}.\n` +
             "'use strict';\n(function () {\n";
for (const name of order) {
  const {exported, body} = modules.get(name);
  script += `\n// ---- ${name} ----\nconst ${variable(name)} = (function () {\n${body.trimEnd()}\n` +
            `return {${exported.join(', ')}};\n})();\n`;
}
script += '})();\n';
try {
  acorn.parse(script, {ecmaVersion: 2022, sourceType: 'script'});
} catch (e) {
  fail(`the joined script does not parse: ${e.message}`);
}
const temporary = `${output}.tmp-${process.pid}`;
fs.writeFileSync(temporary, script);
fs.renameSync(temporary, output);
