#!/usr/bin/env python3
"""Keeps the translation catalogues in step with the French texts of the code.

Collects every French literal passed to translate, translateWithArgs, translatePlural (its
plural text is the key), mv::tr and MV_TRANSLATABLE in Source/, and the texts of the shipped
song library that the program translates when it shows them (exercise titles, subtitles,
instructions and level texts of Resources/Bibliotheque/library.json), then rewrites the 45
catalogues of Resources/i18n: new texts get an empty translation (an object of empty forms for
plural texts), texts the code no longer uses move to "_obsolete", existing translations stay.

  sync_catalogues.py             rewrite the catalogues
  sync_catalogues.py --check     change nothing; fail when a catalogue is out of step or an
                                 English translation is missing
  sync_catalogues.py --english F merge English translations from the JSON object in F
                                 ({"French": "English", "French plural": {"one": .., "other": ..}})
  sync_catalogues.py --resolve   after a git merge or rebase that conflicted in the catalogues:
                                 join both sides' translations, then rewrite
  sync_catalogues.py --export L  print language L's texts to translate, one per line:
                                 "N<tab>kind<tab>forms<tab>French<tab>English" (kind "p" for a
                                 plural text whose forms are listed; line breaks and tabs escaped)
  sync_catalogues.py --import L F merge the lines "N<tab>translation" of F into language L (a
                                 plural text gives its forms in the listed order, joined by " || ")

Every translation, in every catalogue, keeps the arguments ("%1", "%2" ...) and the line breaks
of its French text. Every catalogue translates every text ("complete" records it), and a
translation identical to the French is allowed only for texts without letters or for the keys
the catalogue lists in "_identical" (names, "OK" and the like, left as they are on purpose).
"""

import argparse
import json
import os
import re
import subprocess
import sys
from collections import OrderedDict

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE_DIR = os.path.join(ROOT, "Source")
CATALOGUE_DIR = os.path.join(ROOT, "Resources", "i18n")
LIBRARY_INDEX = os.path.join(ROOT, "Resources", "Bibliotheque", "library.json")
EXERCISE_SOURCES = ("exercices", "ktr-exercices")

LANGUAGES = [
    ("ar", "العربية"), ("be", "Беларуская"), ("bg", "Български"), ("bs", "Bosanski"),
    ("ca", "Català"), ("cs", "Čeština"), ("cy", "Cymraeg"), ("da", "Dansk"), ("de", "Deutsch"),
    ("el", "Ελληνικά"), ("en", "English"), ("es", "Español"), ("et", "Eesti"), ("eu", "Euskara"),
    ("fi", "Suomi"), ("ga", "Gaeilge"), ("gl", "Galego"), ("hr", "Hrvatski"), ("hu", "Magyar"),
    ("id", "Bahasa Indonesia"), ("is", "Íslenska"), ("it", "Italiano"), ("ja", "日本語"),
    ("lb", "Lëtzebuergesch"), ("lt", "Lietuvių"), ("lv", "Latviešu"), ("mk", "Македонски"),
    ("mt", "Malti"), ("nb", "Norsk bokmål"), ("nl", "Nederlands"), ("pl", "Polski"),
    ("pt", "Português"), ("ro", "Română"), ("ru", "Русский"), ("sk", "Slovenčina"),
    ("sl", "Slovenščina"), ("sq", "Shqip"), ("sr", "Српски"), ("sv", "Svenska"), ("th", "ไทย"),
    ("tl", "Tagalog"), ("tr", "Türkçe"), ("uk", "Українська"), ("vi", "Tiếng Việt"),
    ("zh-Hant", "繁體中文"),
]

# The plural categories each language's rule can produce (same table as PluralRules.cpp).
PLURAL_CATEGORIES = {
    **{c: ["other"] for c in ("ja", "zh-Hant", "id", "th", "vi")},
    **{c: ["one", "few", "many"] for c in ("ru", "uk", "be", "pl")},
    **{c: ["one", "few", "other"] for c in ("cs", "sk", "hr", "bs", "sr", "lt", "ro")},
    "sl": ["one", "two", "few", "other"],
    "lv": ["zero", "one", "other"],
    "ga": ["one", "two", "few", "many", "other"],
    "cy": ["zero", "one", "two", "few", "many", "other"],
    "mt": ["one", "two", "few", "many", "other"],
    "ar": ["zero", "one", "two", "few", "many", "other"],
}
DEFAULT_CATEGORIES = ["one", "other"]

COMMENT = ("Translation catalogue. Each key of \"strings\" is a French text of the program, its value "
           "the translation; an empty value falls back to English, then French. Keep \"%1\", \"%2\", "
           "escaped line breaks and leading and trailing spaces. Plural texts are objects of forms "
           "by category.")

CALL = re.compile(r"(?<![\w.>])(?:mv::)?(?:i18n::)?(translate|translateWithArgs|translatePlural|tr|MV_TRANSLATABLE)\s*\(")
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", "\"": "\"", "'": "'", "0": "\0", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def strip_comments(code):
    """Blanks out comments but keeps string literals and line numbers."""
    out, i, n = [], 0, len(code)
    while i < n:
        c = code[i]
        if c == "/" and i + 1 < n and code[i + 1] == "/":
            j = code.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and i + 1 < n and code[i + 1] == "*":
            j = code.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * code.count("\n", i, j))
            i = j
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            out.append(code[i:j + 1])
            i = j + 1
        elif c == "R" and code.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', code[i:])
            end = code.find(")" + m.group(1) + '"', i) if m else -1
            if end < 0:
                out.append(c)
                i += 1
            else:
                end += len(m.group(1)) + 2
                out.append(code[i:end])
                i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_literal(code, i):
    """Reads one or more adjacent string literals from position i; returns (text, end) or (None, i)."""
    parts = []
    n = len(code)
    while True:
        while i < n and code[i].isspace():
            i += 1
        m = re.match(r'(?:u8|u|U|L)?"', code[i:])
        if not m:
            break
        i += m.end()
        buf = bytearray()
        while i < n and code[i] != '"':
            c = code[i]
            if c == "\\":
                e = code[i + 1]
                if e == "x":
                    m2 = re.match(r"[0-9a-fA-F]+", code[i + 2:])
                    buf.append(int(m2.group(0), 16) & 0xFF)
                    i += 2 + m2.end()
                    continue
                if e in "01234567" and re.match(r"[0-7]{1,3}", code[i + 1:]).group(0) != "0":
                    m2 = re.match(r"[0-7]{1,3}", code[i + 1:])
                    buf.append(int(m2.group(0), 8) & 0xFF)
                    i += 1 + m2.end()
                    continue
                if e in "uU":
                    width = 4 if e == "u" else 8
                    buf += chr(int(code[i + 2:i + 2 + width], 16)).encode("utf-8")
                    i += 2 + width
                    continue
                buf += ESCAPES.get(e, e).encode("utf-8")
                i += 2
            else:
                buf += c.encode("utf-8")
                i += 1
        i += 1
        parts.append(bytes(buf))
    if not parts:
        return None, i
    return b"".join(parts).decode("utf-8"), i


def skip_argument(code, i):
    """Skips one call argument (balanced brackets) and the comma after it."""
    depth = 0
    n = len(code)
    while i < n:
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return i
            depth -= 1
        elif c == "," and depth == 0:
            return i + 1
        elif c == '"' or c == "'":
            j = i + 1
            while j < n and code[j] != c:
                j += 2 if code[j] == "\\" else 1
            i = j
        i += 1
    return i


def collect_texts():
    """Returns (plain keys, plural keys) used by the code."""
    plain, plural = set(), set()
    for folder, _, files in os.walk(SOURCE_DIR):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as f:
                code = strip_comments(f.read())
            for m in CALL.finditer(code):
                function = m.group(1)
                i = m.end()
                if function == "translatePlural":
                    i = skip_argument(code, i)          # the count
                    _, i = read_literal(code, i)        # the singular
                    while i < len(code) and code[i].isspace():
                        i += 1
                    if i < len(code) and code[i] == ",":
                        text, _ = read_literal(code, i + 1)
                        if text is not None:
                            plural.add(text)
                    continue
                text, _ = read_literal(code, i)
                if text is not None:
                    plain.add(text)
    return plain, plural


def text_of(piece, key):
    """A piece's value as the library loader reads it: as text, trimmed."""
    value = piece.get(key)
    if value is None:
        return ""
    if isinstance(value, bool):
        value = "true" if value else "false"
    return str(value).strip()


def is_exercise(piece):
    """The loader's rule: an explicit kind decides, else the source does."""
    kind = text_of(piece, "kind")
    if kind:
        return kind == "exercise"
    return text_of(piece, "source") in EXERCISE_SOURCES


def collect_library_texts():
    """The library texts shown translated: exercise titles, and every subtitle, instructions
    and level text."""
    if not os.path.exists(LIBRARY_INDEX):
        return set()
    with open(LIBRARY_INDEX, encoding="utf-8") as f:
        index = json.load(f)
    texts = set()
    pieces = index.get("pieces") if isinstance(index, dict) else None
    for piece in pieces if isinstance(pieces, list) else []:
        if not isinstance(piece, dict):
            continue
        keys = ["subtitle", "instructions", "levelText"] + (["title"] if is_exercise(piece) else [])
        texts.update(t for t in (text_of(piece, k) for k in keys) if t)
    return texts


def load(code):
    path = os.path.join(CATALOGUE_DIR, code + ".json")
    if not os.path.exists(path):
        return OrderedDict()
    with open(path, encoding="utf-8") as f:
        return json.load(f, object_pairs_hook=OrderedDict)


def dump(catalogue):
    return json.dumps(catalogue, ensure_ascii=False, indent=2) + "\n"


def is_translated(value):
    if isinstance(value, dict):
        return any(isinstance(v, str) and v for v in value.values())
    return isinstance(value, str) and value != ""


def empty_plural(code):
    categories = PLURAL_CATEGORIES.get(code, DEFAULT_CATEGORIES)
    if categories == ["other"]:
        return ""
    return OrderedDict((c, "") for c in categories)


def shape_plural(code, value):
    """A plural entry in the shape of the language: forms for its categories, or plain text."""
    categories = PLURAL_CATEGORIES.get(code, DEFAULT_CATEGORIES)
    if categories == ["other"]:
        if isinstance(value, dict):
            return value.get("other") or next((v for v in value.values() if v), "")
        return value
    if not isinstance(value, dict):
        return OrderedDict((c, value) for c in categories)
    return OrderedDict((c, value.get(c, "")) for c in categories)


ARGUMENT = re.compile(r"%[0-9]")


def arguments(text):
    return sorted(set(ARGUMENT.findall(text)))


def has_letters(text):
    return any(c.isalpha() for c in ARGUMENT.sub("", text))


def translation_problems(code, key, value, plural_key):
    """What is wrong with one translation: lost or extra arguments, line breaks, plural forms."""
    problems = []
    if isinstance(value, dict):
        forms = list(value.values())
        if any(forms) and not all(forms):
            problems.append("some plural forms are empty")
        wanted = set(arguments(key))
        for category, form in value.items():
            if form and not set(arguments(form)) <= wanted:
                problems.append(f"form {category!r} has arguments the French lacks")
        if forms and all(forms) and set().union(*(set(arguments(f)) for f in forms)) != wanted and len(wanted) > 1:
            problems.append("plural forms lose an argument")
        texts = [f for f in forms if f]
    else:
        if value and arguments(value) != arguments(key):
            problems.append(f"arguments {arguments(value)} instead of {arguments(key)}")
        texts = [value] if value else []
    for text in texts:
        if text.count("\n") != key.count("\n"):
            problems.append("line breaks differ from the French")
            break
    return [f"{code}.json: {key!r}: {p}" for p in problems]


def build(code, native, old, plain, plural):
    strings = old.get("strings", {}) or {}
    obsolete = OrderedDict(old.get("_obsolete", {}) or {})
    used = plain | plural
    result = OrderedDict()
    for key in sorted(used):
        if key in strings:
            value = strings[key]
        elif key in obsolete:
            value = obsolete.pop(key)           # a text that came back keeps its translation
        else:
            value = empty_plural(code) if key in plural else ""
        result[key] = shape_plural(code, value) if key in plural else (
            value if isinstance(value, str) else value.get("other", ""))
    for key, value in strings.items():
        if key not in used and is_translated(value):
            obsolete[key] = value
    catalogue = OrderedDict()
    catalogue["language"] = code
    catalogue["name"] = native
    catalogue["_comment"] = COMMENT
    if old.get("complete"):
        catalogue["complete"] = True
    catalogue["strings"] = result
    identical = sorted(k for k in (old.get("_identical") or []) if k in result)
    if identical:
        catalogue["_identical"] = identical
    if obsolete:
        catalogue["_obsolete"] = OrderedDict(sorted(obsolete.items()))
    return catalogue


def git_stage(path, stage):
    rel = os.path.relpath(path, ROOT)
    try:
        text = subprocess.run(["git", "show", f":{stage}:{rel}"], cwd=ROOT, check=True,
                              capture_output=True).stdout.decode("utf-8")
        return json.loads(text, object_pairs_hook=OrderedDict)
    except (subprocess.CalledProcessError, ValueError):
        return None


def resolve(code):
    """Joins both sides of a conflicted catalogue, text by text: a side that changed a
    translation since the common ancestor wins over one that did not; when both changed it, a
    translated value wins over an empty one, and ours over theirs."""
    path = os.path.join(CATALOGUE_DIR, code + ".json")
    base, ours, theirs = git_stage(path, 1), git_stage(path, 2), git_stage(path, 3)
    if ours is None and theirs is None:
        return load(code)
    base = base or OrderedDict()
    joined = OrderedDict()
    for side in (theirs, ours):
        if side is None:
            continue
        if side.get("complete"):
            joined["complete"] = True
        if side.get("_identical"):
            joined["_identical"] = sorted(set(joined.get("_identical", [])) | set(side["_identical"]))
    for section in ("strings", "_obsolete"):
        before = base.get(section) or {}
        mine = (ours or {}).get(section) or {}
        other = (theirs or {}).get(section) or {}
        target = joined.setdefault(section, OrderedDict())
        for key in list(other) + [k for k in mine if k not in other]:
            candidates = [v for v in (mine.get(key), other.get(key)) if v is not None]
            changed = [v for v in candidates if v != before.get(key)]
            pool = changed or candidates
            translated = [v for v in pool if is_translated(v)]
            target[key] = (translated or pool)[0]
    return joined


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def unescape(text):
    return re.sub(r"\\(.)", lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), text)


def export(code):
    catalogue, english = load(code), load("en")
    for number, (key, value) in enumerate(catalogue.get("strings", {}).items(), 1):
        source = english.get("strings", {}).get(key, "")
        if isinstance(value, dict):
            sense = " || ".join(source.get(c, "") for c in ("one", "other")) if isinstance(source, dict) else source
            print(f"{number}\tp\t{','.join(value)}\t{escape(key)}\t{escape(sense)}")
        else:
            if isinstance(source, dict):
                source = source.get("other", "")
            print(f"{number}\t-\t\t{escape(key)}\t{escape(source)}")


def import_lines(code, path):
    """Reads "N<tab>translation" lines into the catalogue's strings; returns the problems."""
    catalogue = load(code)
    strings = catalogue.get("strings", OrderedDict())
    keys = list(strings)
    problems = []
    with open(path, encoding="utf-8") as f:
        for line_number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip():
                continue
            number, _, text = line.partition("\t")
            if not number.strip().isdigit() or not 1 <= int(number) <= len(keys):
                problems.append(f"{path}:{line_number}: no text number {number!r}")
                continue
            key = keys[int(number) - 1]
            if isinstance(strings[key], dict):
                forms = [unescape(f.strip(" ")) if f.strip(" ") else "" for f in text.split(" || ")]
                if len(forms) != len(strings[key]):
                    problems.append(f"{path}:{line_number}: {len(forms)} forms for {list(strings[key])}")
                    continue
                value = OrderedDict(zip(strings[key], forms))
            else:
                value = unescape(text)
            found = translation_problems(code, key, value, True)
            if found:
                problems += [f"{path}:{line_number}: {p}" for p in found]
                continue
            strings[key] = value
    path_out = os.path.join(CATALOGUE_DIR, code + ".json")
    with open(path_out, "w", encoding="utf-8", newline="\n") as f:
        f.write(dump(catalogue))
    return problems


def catalogue_problems(code, catalogue, plural):
    problems = []
    identical = set(catalogue.get("_identical") or [])
    for key, value in catalogue["strings"].items():
        problems += translation_problems(code, key, value, key in plural)
        if code == "fr":
            continue
        if not is_translated(value):
            problems.append(f"{code}.json: {key!r} is not translated")
        elif key not in identical and has_letters(key):
            forms = list(value.values()) if isinstance(value, dict) else [value]
            if key in forms:
                problems.append(f"{code}.json: {key!r} is left in French (list it in \"_identical\" if meant)")
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--english")
    parser.add_argument("--resolve", action="store_true")
    parser.add_argument("--export", metavar="LANGUAGE")
    parser.add_argument("--import", dest="import_", nargs=2, metavar=("LANGUAGE", "FILE"))
    args = parser.parse_args()

    if args.export:
        export(args.export)
        return 0
    if args.import_:
        problems = import_lines(*args.import_)
        print("\n".join(problems) or "imported", file=sys.stderr if problems else sys.stdout)
        return 1 if problems else 0

    plain, plural = collect_texts()
    plain |= collect_library_texts() - plural
    overlap = plain & plural
    if overlap:
        print("Texts used both plainly and as plural keys:", *sorted(overlap), sep="\n  ", file=sys.stderr)

    english = {}
    if args.english:
        with open(args.english, encoding="utf-8") as f:
            english = json.load(f, object_pairs_hook=OrderedDict)

    problems = []
    for code, native in LANGUAGES:
        old = resolve(code) if args.resolve else load(code)
        if code == "en" and english:
            old.setdefault("strings", OrderedDict()).update(english)
        new = build(code, native, old, plain, plural)
        path = os.path.join(CATALOGUE_DIR, code + ".json")
        text = dump(new)
        current = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if code == "en":
            for key, value in new["strings"].items():
                if key in plural:
                    if not isinstance(value, dict) or not value.get("one") or not value.get("other"):
                        problems.append(f"en.json: no English forms for plural text {key!r}")
                elif not value:
                    problems.append(f"en.json: no English translation for {key!r}")
        problems += catalogue_problems(code, new, plural)
        if text != current:
            if args.check:
                problems.append(f"{code}.json is out of step with the code (run tools/i18n/sync_catalogues.py)")
            else:
                with open(path, "w", encoding="utf-8", newline="\n") as f:
                    f.write(text)

    if problems:
        print("\n".join(problems), file=sys.stderr)
        if args.check:
            return 1
    if not args.check:
        print(f"{len(plain | plural)} texts ({len(plural)} plural) in {len(LANGUAGES)} catalogues")
    return 0


if __name__ == "__main__":
    sys.exit(main())
