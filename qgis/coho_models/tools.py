"""The installed programs: where they are, their manual text, a run.

Nothing here knows what a program computes: the plugin only builds command
lines and runs the programs the system has installed.
"""
import os
import queue
import re
import shutil
import signal
import subprocess
import threading

from qgis.core import QgsProcessingException

# The provider's setting: the folder that holds the programs ("" for PATH).
FOLDER_SETTING = "COHO_MODELS_FOLDER"


def folder_setting():
    try:
        from processing.core.ProcessingConfig import ProcessingConfig
        return ProcessingConfig.getSetting(FOLDER_SETTING) or ""
    except Exception:  # Processing's settings not set up (a bare script)
        return ""


def program_path(name):
    """The program's path: in the provider's folder when it is set, else on
    PATH. Raises QgsProcessingException naming both when it is not found."""
    folder = folder_setting()
    if folder:
        path = os.path.join(folder, name)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
        raise QgsProcessingException(
            '%s not found in "%s" (the Coho models folder in the Processing settings)'
            % (name, folder))
    path = shutil.which(name)
    if path is None:
        raise QgsProcessingException(
            "%s not found on PATH: install the coho-models package, or set the folder "
            "of the programs in Settings > Options > Processing > Providers > Coho models"
            % name)
    return path


_manuals = {}


def manual(name):
    """The program's --help text (its manual page) as {"NAME": ..., section:
    text, "options": {"-t": text}}; empty when the program is not found."""
    if name in _manuals:
        return _manuals[name]
    sections, options = {}, {}
    try:
        text = subprocess.run([program_path(name), "--help"], capture_output=True,
                              text=True, timeout=10).stdout
    except (QgsProcessingException, OSError, subprocess.SubprocessError):
        text = ""
    current, lines = None, []
    subsection, sublines = None, []
    for line in text.splitlines() + ["END"]:
        heading = re.match(r"^ (\S.*)$", line)  # a subsection: " The environment"
        if (heading or (line and not line.startswith(" "))) and subsection:
            sections.setdefault(subsection, "\n".join(sublines).strip("\n"))
            subsection = None
        if line and not line.startswith(" "):
            if current:
                sections[current] = "\n".join(lines).strip("\n")
            current, lines = line.strip(), []
        else:
            lines.append(line)
            if heading:
                subsection, sublines = heading.group(1).strip(), []
            elif subsection:
                sublines.append(line)
    # Options: "  -t topology.dbf" then its text indented further.
    key, body = None, []
    for line in sections.get("OPTIONS", "").splitlines() + [""]:
        entry = re.match(r"^  (-[A-Za-z]|--[a-z]+)\b", line)
        if entry:
            if key:
                options.setdefault(key, paragraphs(body))
            key, body = entry.group(1), []
        elif key is not None:
            body.append(line.strip())
    if key:
        options.setdefault(key, paragraphs(body))
    # Entries of the other sections ("  -w draws.dbf", "  risk.dbf" under
    # OUTPUT): a line indented by two, its text by six.
    for title, section in list(sections.items()):
        if title in ("OPTIONS", "SYNOPSIS", "NAME", "EXAMPLE", "EXAMPLES"):
            continue
        rows = section.splitlines() + [""]
        for i, line in enumerate(rows[:-1]):
            if re.match(r"^  \S", line) and rows[i + 1].startswith("      "):
                body = []
                for following in rows[i + 1:]:
                    if not following.startswith("      "):
                        break
                    body.append(following.strip())
                options.setdefault(line.split()[0], paragraphs(body))
    sections["options"] = options
    if text:  # a program not found yet may be found once the folder is set
        _manuals[name] = sections
    return sections


def paragraphs(lines):
    """Lines of wrapped text as paragraphs joined by blank lines."""
    text = "\n".join(lines).strip()
    return "\n\n".join(" ".join(p.split()) for p in re.split(r"\n\s*\n", text))


def mentions(name, option):
    """The sentences of the program's description that name option ("With
    -D, each cycle's spawners are drawn ..."), joined."""
    page = manual(name)
    found = []
    for title in ("DESCRIPTION",):
        lines = [line for line in page.get(title, "").splitlines() if not re.match(r"^ \S", line)]
        for paragraph in paragraphs(lines).split("\n\n"):
            for sentence in re.split(r"(?<=\.)\s+(?=[A-Z(-])", paragraph):
                if re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), sentence):
                    found.append(sentence)
    return " ".join(found)


def summary(name):
    """The NAME line's words after the dash."""
    words = manual(name).get("NAME", "").strip()
    return words.split(" - ", 1)[1] if " - " in words else words


def run(arguments, feedback, progress=False):
    """Runs arguments (the program's path first) and returns its standard
    output. "PROGRESS <fraction>" lines on standard error (with progress,
    --progress is given first) move the dialog's bar; every other line of
    standard error goes to the log. Cancel sends SIGINT, as Ctrl-C does: the
    program removes what it was writing and leaves every result as it was.
    A status other than 0 fails the algorithm with the program's own lines."""
    command = [arguments[0]] + (["--progress"] if progress else []) + list(arguments[1:])
    feedback.pushCommandInfo(" ".join(quoted(a) for a in command))
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, text=True)
    lines = queue.Queue()

    def read(stream, kind):
        for line in stream:
            lines.put((kind, line.rstrip("\n")))
        lines.put((kind, None))

    readers = [threading.Thread(target=read, args=(process.stdout, "out"), daemon=True),
               threading.Thread(target=read, args=(process.stderr, "err"), daemon=True)]
    for reader in readers:
        reader.start()
    out, err, open_streams, stopped = [], [], 2, False
    while open_streams:
        if feedback.isCanceled() and not stopped:
            process.send_signal(signal.SIGINT)
            stopped = True
        try:
            kind, line = lines.get(timeout=0.1)
        except queue.Empty:
            continue
        if line is None:
            open_streams -= 1
        elif kind == "err" and line.startswith("PROGRESS "):
            try:
                feedback.setProgress(100.0 * float(line.split()[1]))
            except ValueError:
                err.append(line)
        elif kind == "err":
            err.append(line)
            feedback.reportError(line)
        else:
            out.append(line)
            feedback.pushConsoleInfo(line)
    status = process.wait()
    process.stdout.close()
    process.stderr.close()
    if stopped or feedback.isCanceled():
        raise QgsProcessingException("stopped: %s was cancelled" % os.path.basename(command[0]))
    if status != 0:
        raise QgsProcessingException("\n".join(err) or "%s ended with status %d"
                                     % (os.path.basename(command[0]), status))
    return "\n".join(out)


def quoted(argument):
    return argument if re.fullmatch(r"[\w@%+=:,./-]+", argument) else "'%s'" % argument.replace(
        "'", "'\\''")
