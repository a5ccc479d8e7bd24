"""The release's tarball extraction refuses every member that could write outside its folder
or make something other than files, folders and links inside it, and writes nothing then; a
sound tarball unpacks whole, with its links, and without set-id or group-write bits."""

import io
import os
import sys
import tarfile
import tempfile

import harness as h

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "packaging", "release"))
import make_release as release  # noqa: E402


def member(name, kind=tarfile.REGTYPE, link="", data=b"x", mode=0o644):
    info = tarfile.TarInfo(name)
    info.type, info.linkname, info.mode = kind, link, mode
    info.size = len(data) if kind == tarfile.REGTYPE else 0
    return info, (data if kind == tarfile.REGTYPE else None)


def tarball(members):
    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w") as tar:
        for info, data in members:
            tar.addfile(info, io.BytesIO(data) if data is not None else None)
    buffer.seek(0)
    return buffer


SOUND = [member("tree", tarfile.DIRTYPE, mode=0o755), member("tree/a.txt", data=b"hello"),
         member("tree/sub", tarfile.DIRTYPE, mode=0o755), member("tree/sub/b", mode=0o6775),
         member("tree/sub/up", tarfile.SYMTYPE, link="../a.txt"),
         member("tree/hard", tarfile.LNKTYPE, link="tree/a.txt")]

# (case, the bad member, the words of the refusal), each put after the sound members.
HOSTILE = [
    ("absolute path", member("/tmp/evil"), "an absolute path"),
    ("dot-dot in the path", member("tree/../../evil"), "'..'"),
    ("symbolic link to an absolute path", member("tree/abs", tarfile.SYMTYPE, link="/etc/passwd"),
     "a link to an absolute path"),
    ("symbolic link out of the folder", member("tree/out", tarfile.SYMTYPE, link="../../x"),
     "a link out of the folder"),
    ("hard link out of the folder", member("tree/hout", tarfile.LNKTYPE, link="../x"),
     "a link out of the folder"),
    ("character device", member("tree/tty", tarfile.CHRTYPE), "a device"),
    ("block device", member("tree/disk", tarfile.BLKTYPE), "a device"),
    ("FIFO", member("tree/pipe", tarfile.FIFOTYPE), "a device, FIFO"),
]


def test(_build_dir):
    with tempfile.TemporaryDirectory() as work:
        dest = os.path.join(work, "sound")
        with tarfile.open(fileobj=tarball(SOUND)) as tar:
            release.safe_extract(tar, dest)
        with open(os.path.join(dest, "tree", "sub", "up"), "rb") as f:
            h.check(f.read() == b"hello", "the relative symbolic link does not reach its file")
        h.check(os.path.islink(os.path.join(dest, "tree", "sub", "up")), "the symbolic link was not kept")
        h.check(os.stat(os.path.join(dest, "tree", "hard")).st_ino ==
                os.stat(os.path.join(dest, "tree", "a.txt")).st_ino, "the hard link was not kept")
        mode = os.stat(os.path.join(dest, "tree", "sub", "b")).st_mode & 0o7777
        h.check(mode & 0o7022 == 0, f"a member's mode 6775 was unpacked as {mode:o}")
        print("a sound tarball unpacks whole, links kept, set-id and group/other write bits dropped")

        for case, bad, words in HOSTILE:
            dest = os.path.join(work, case.replace(" ", "-"))
            try:
                with tarfile.open(fileobj=tarball(SOUND + [bad])) as tar:
                    release.safe_extract(tar, dest)
            except release.ReleaseError as error:
                h.check(words in str(error) and "nothing unpacked" in str(error),
                        f"{case}: refused as {error}")
            else:
                raise h.TestFailure(f"{case}: the member {bad[0].name!r} was unpacked")
            h.check(not os.path.exists(dest), f"{case}: something was written before the refusal")
            print(f"refused, nothing written: {case}")


if __name__ == "__main__":
    h.run_test(test)
