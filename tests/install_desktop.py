#!/usr/bin/env python3
"""scripts/install-desktop.sh, run into a home of its own whose data folder
has a space, a quote and a dollar sign in its path:

- the menu entry is an "Open with" choice for every file and folder, whose
  Exec line starts the installed program with the selection (%F), and which
  desktop-file-validate, where present, accepts without an error;
- Dolphin's two service menus and the Nautilus script are there, executable,
  and start the same program;
- the Nautilus script hands each selected entry on as one argument, whole,
  evaluating nothing;
- a second run updates every file and keeps data.json.

Usage: install_desktop.py SOURCE_DIR BUILD_DIR; exits 1 and says what failed.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile

VERB = "用 Quorvel 编辑标签"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def desktop_groups(path):
    """The groups of a desktop file: {group: {key: value}}, values unescaped."""
    groups, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = groups.setdefault(line[1:-1], {})
                continue
            key, _, value = line.partition("=")
            out, i = "", 0
            while i < len(value):
                if value[i] == "\\" and i + 1 < len(value):
                    out += {"s": " ", "n": "\n", "t": "\t", "r": "\r", "\\": "\\"}.get(
                        value[i + 1], "\\" + value[i + 1])
                    i += 2
                else:
                    out += value[i]
                    i += 1
            group[key] = out
    return groups


def exec_words(value):
    """An Exec value split into its arguments as the desktop entry rules say."""
    words, word, i, quoted, started = [], "", 0, False, False
    while i < len(value):
        c = value[i]
        if quoted:
            if c == "\\" and i + 1 < len(value) and value[i + 1] in '"`$\\':
                word += value[i + 1]
                i += 1
            elif c == '"':
                quoted = False
            elif c in "`$\\":
                fail("Exec=%s: %s stands unescaped in a quoted argument" % (value, c))
            else:
                word += c
        elif c == '"':
            quoted = started = True
        elif c == " ":
            if started:
                words.append(word)
            word, started = "", False
        else:
            word += c
            started = True
        i += 1
    if quoted:
        fail("unterminated quote in Exec=" + value)
    if started:
        words.append(word)
    return [w.replace("%%", "%") for w in words]


def check_exec(where, value, program):
    words = exec_words(value)
    if words != [program, "%F"]:
        fail("%s: Exec=%s starts %r, not [%r, '%%F']" % (where, value, words, program))


def check_executable(path):
    if not os.stat(path).st_mode & stat.S_IXUSR:
        fail(path + " is not executable")


def main(source, built):
    home = tempfile.mkdtemp(prefix="quorvel-desktop.")
    try:
        # The programs as built, in a build folder of the test's own that has
        # tags of its own too, as scripts/run.sh leaves them.
        build = os.path.join(home, "build")
        os.mkdir(build)
        for name in ("quorvel", "quorvel-cli"):
            shutil.copy2(os.path.join(built, name), build)
        shutil.copytree(os.path.join(built, "Qss"), os.path.join(build, "Qss"))
        built_data = '{"mark_all": ["built"], "file_all": [], "mark": {"built": []}, "file": {}}'
        with open(os.path.join(build, "data.json"), "w") as f:
            f.write(built_data)
        with open(os.path.join(build, "places.json"), "w") as f:
            f.write('{"a.txt": ["/docs"]}')
        data_home = os.path.join(home, "my data's $HOME")
        env = dict(os.environ, HOME=home, XDG_DATA_HOME=data_home, QUORVEL_BUILD_DIR=build)
        script = os.path.join(source, "scripts", "install-desktop.sh")

        def install():
            run = subprocess.run(["bash", script], env=env, capture_output=True, text=True)
            if run.returncode != 0:
                fail("install-desktop.sh exited with %d: %s" % (run.returncode, run.stderr))
            return run

        first = install()
        target = os.path.join(data_home, "quorvel")
        program = os.path.join(target, "quorvel")
        check_executable(program)
        for name, content in (("data.json", built_data), ("places.json", '{"a.txt": ["/docs"]}')):
            with open(os.path.join(target, name)) as f:
                if f.read() != content:
                    fail("the build's %s was not taken along" % name)
        if "data.json" not in first.stdout or target not in first.stdout:
            fail("taking the build's data along was not told: %r" % first.stdout)
        print("ok: the build's data.json and places.json come along, and it is said")

        entry = os.path.join(data_home, "applications", "quorvel.desktop")
        main_group = desktop_groups(entry)["Desktop Entry"]
        check_exec(entry, main_group["Exec"], program)
        if main_group.get("Path") != target:
            fail("%s: Path=%r, not %r" % (entry, main_group.get("Path"), target))
        types = main_group.get("MimeType", "").split(";")
        for wanted in ("application/octet-stream", "inode/directory"):
            if wanted not in types:
                fail("%s: MimeType lacks %s: %s" % (entry, wanted, types))
        if main_group.get("NoDisplay", "false") != "false":
            fail("%s: NoDisplay=%s hides it from the menu" % (entry, main_group["NoDisplay"]))
        validator = shutil.which("desktop-file-validate")
        if validator:
            out = subprocess.run([validator, entry], capture_output=True, text=True)
            said = (out.stdout + out.stderr).strip()
            if out.returncode != 0 or "error" in said:
                fail("desktop-file-validate %s: %s" % (entry, said))
        print("ok: menu entry, an Open-with choice for every file and folder%s"
              % (", valid" if validator else " (desktop-file-validate not here)"))

        for folder in ("kio/servicemenus", "kservices5/ServiceMenus"):
            menu = os.path.join(data_home, folder, "quorvel-edit-tags.desktop")
            check_executable(menu)
            groups = desktop_groups(menu)
            if "all/all" not in groups["Desktop Entry"].get("MimeType", "").split(";"):
                fail(menu + ": not offered for every file and folder (MimeType all/all)")
            action = groups.get("Desktop Action editTags", {})
            if action.get("Name") != VERB:
                fail("%s: the action is named %r" % (menu, action.get("Name")))
            check_exec(menu, action["Exec"], program)
        print("ok: Dolphin's service menus, executable, run the program on the selection")

        nautilus = os.path.join(data_home, "nautilus", "scripts", VERB)
        check_executable(nautilus)
        # The program stands in as a recorder of its arguments.
        record = os.path.join(home, "arguments")
        os.rename(program, program + ".real")
        with open(program, "w") as f:
            f.write('#!/bin/sh\nfor a do printf "%%s\\0" "$a"; done > "%s"\n' % record)
        os.chmod(program, 0o755)
        selected = os.path.join(home, "selected")
        os.mkdir(selected)
        names = ["a b.txt", "-style", "$(touch evaluated)", "it's `x`", "/absolute/path"]
        subprocess.run([nautilus] + names, cwd=selected, env=env, check=True)
        with open(record, "rb") as f:
            got = f.read().decode().split("\0")[:-1]
        wanted = [n if n.startswith("/") else os.path.join(selected, n) for n in names]
        if got != wanted:
            fail("the Nautilus script handed on %r, not %r" % (got, wanted))
        if os.path.exists(os.path.join(selected, "evaluated")):
            fail("the Nautilus script evaluated a name")
        os.rename(program + ".real", program)
        print("ok: the Nautilus script hands each entry on as one whole argument")

        # Again: everything is written anew, data.json stays.
        data = os.path.join(target, "data.json")
        with open(data, "w") as f:
            f.write('{"mark_all": ["kept"], "file_all": [], "mark": {"kept": []}, "file": {}}')
        changed = [entry, nautilus,
                   os.path.join(data_home, "kio/servicemenus/quorvel-edit-tags.desktop")]
        for path in changed:
            with open(path, "w") as f:
                f.write("stale\n")
        install()
        for path in changed:
            with open(path, encoding="utf-8") as f:
                if f.read() == "stale\n":
                    fail("a second run left " + path + " as it was")
        check_exec(entry, desktop_groups(entry)["Desktop Entry"]["Exec"], program)
        with open(data) as f:
            if "kept" not in f.read():
                fail("a second run changed data.json")
        print("ok: a second run updates every file and keeps data.json, the build's "
              "notwithstanding")
    finally:
        shutil.rmtree(home, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
