#!/usr/bin/env python3
"""How much of KorvexAudioProcessor's behaviour sits in the processor, and how often tests reach inside it.

    python3 tools/structure/processor_reach.py [REV] [--names] [--holder=p,...] [--files-of=REV2] [--editor-of=REV3]

Reads the tree at git revision REV (default HEAD) with `git show`, so any commit can be measured without
checking it out. Plain text counting (comments and strings left out), no compiler:

- Member functions: every function declared in the body of class KorvexAudioProcessor in
  processor/PluginProcessor.h (nested classes left out; constructors, the destructor, overrides, static
  and inline ones included; each overload counts once). Where each is defined: the header for a body
  written inline, else the files with `KorvexAudioProcessor::name (...)` followed by a body.
- Data members: every declarator of every other declaration in that class body, public or private,
  except `apvts` (the parameter state every test drives the processor through).
- A test access: `h.m`, `h->m` or `h().m` in a file under tests/, where m is a data member not
  followed by `(`, and h a name that holds a processor: declared there or in a test header as a
  KorvexAudioProcessor (value, reference or pointer), a unique_ptr to one, or `auto h = make_unique<...>`.
  --holder=p counts only accesses through the given names.
- Internals: the accesses to members that the editor's code (ui/) never names through a processor the
  same way; the members it does name are the processor's face to the editor, listed apart.
--names lists every member counted with its files; --files-of=REV2 counts only in the test files that
REV2 has too, so two revisions can be compared on the same tests; --editor-of=REV3 takes the editor-facing
members from the editor of REV3, so two revisions are split the same way.
"""

import collections
import re
import subprocess
import sys

HEADER = "processor/PluginProcessor.h"
CLASS = "KorvexAudioProcessor"
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "decltype", "alignof", "static_assert", "noexcept"}


def git(rev, *args):
    return subprocess.run(["git", *args], check=True, capture_output=True, text=True, errors="replace").stdout


def files_at(rev):
    return git(rev, "ls-tree", "-r", "--name-only", rev).splitlines()


def read(rev, path):
    return git(rev, "show", f"{rev}:{path}")


def strip(text):
    """Comments and string/char literals blanked (newlines kept)."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == '"' and i > 0 and text[i - 1] == "R":  # raw string R"(...)"
                k = text.find("(", i)
                delim = ")" + text[i + 1:k] + '"'
                j = text.find(delim, k)
                j = n if j < 0 else j + len(delim)
            else:
                j = i + 1
                while j < n and text[j] != c:
                    j += 2 if text[j] == "\\" else 1
                j += 1
            out.append(c + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def class_body(text):
    m = re.search(r"\bclass\s+" + CLASS + r"\b[^;{]*\{", text)
    start = m.end()
    depth, i = 1, start
    while depth:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    return text[start:i - 1]


def statements(body):
    """Top-level statements of a class body: (head, has_body). A head is the text before a function's
    body or a declaration's terminating semicolon; nested classes, enums and access labels are skipped."""
    out, cur, i, n = [], [], 0, len(body)
    while i < n:
        c = body[i]
        if c == "{":
            head = "".join(cur)
            depth, j = 1, i + 1
            while depth:
                depth += {"{": 1, "}": -1}.get(body[j], 0)
                j += 1
            if re.search(r"\)\s*(const|noexcept|override|final|\s)*$", head) and not re.search(r"=\s*[^=]*$", head.split("(")[0]):
                out.append((head, True))
                cur = []
            else:
                cur.append(body[i:j])  # brace initialiser, nested class or enum body
            i = j
        elif c == ";":
            out.append(("".join(cur), False))
            cur = []
            i += 1
        else:
            cur.append(c)
            i += 1
    cleaned = []
    for head, has_body in out:
        head = re.sub(r"^\s*(public|private|protected)\s*:", "", head.strip()).strip()
        head = re.sub(r"^(?:\s*(public|private|protected)\s*:)+", "", head).strip()
        if head:
            cleaned.append((head, has_body))
    return cleaned


def split_top(text, sep=","):
    parts, depth, cur = [], 0, []
    for c in text:
        if c in "([{<":
            depth += 1
        elif c in ")]}>":
            depth -= 1
        if c == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    return parts


def members(header):
    functions, data = [], []
    for head, has_body in statements(class_body(strip(header))):
        if re.match(r"(class|struct|enum|using|typedef|friend|template|static_assert)\b", head):
            continue
        if re.match(r"[A-Z_][A-Z0-9_]*\s*\(", head):  # a macro such as JUCE_DECLARE_NON_COPYABLE...
            continue
        before_init = re.split(r"=|\{", head, maxsplit=1)[0]
        call = re.search(r"(~?\b\w+|operator\s*\S+)\s*\(", before_init)
        if call and call.group(1) not in KEYWORDS:
            functions.append((call.group(1), has_body))
            continue
        # A data declaration: the type, then one or more declarators.
        decl = re.sub(r"^(static|inline|mutable|constexpr|const)\s+", "", head)
        first = re.match(r"(?:[\w:]+\s*(?:<.*?>)?\s*[&*]*\s*)+?(\b\w+)\s*(\[|\{|=|,|$)", decl, re.S)
        if not first:
            continue
        type_end = first.start(1)
        for declarator in split_top(decl[type_end:]):
            name = re.match(r"\s*[&*]*\s*(\w+)", declarator)
            if name:
                data.append(name.group(1))
    return functions, data


def definitions(rev, paths, name):
    """Files that define KorvexAudioProcessor::name out of line."""
    pattern = re.compile(CLASS + r"::" + re.escape(name) + r"\s*\(")
    found = []
    for path, text in paths.items():
        for m in pattern.finditer(text):
            depth, j = 1, m.end()
            while depth and j < len(text):
                depth += {"(": 1, ")": -1}.get(text[j], 0)
                j += 1
            rest = text[j:j + 200]
            if re.match(r"\s*(const\s*)?(noexcept\s*)?(override\s*)?[{:]", rest):
                found.append(path)
                break
    return found


def holders(text):
    """Names that hold a processor in a file: variables, members, unique_ptrs."""
    declared = re.compile(r"\b" + CLASS + r"\b\s*(?:const\s*)?[&*]*\s*(\w+)\s*[;,={)(]"
                          r"|unique_ptr\s*<\s*" + CLASS + r"\s*>\s*(\w+)"
                          r"|auto\s*[&*]?\s*(\w+)\s*=\s*std::make_unique\s*<\s*" + CLASS + r"\b")
    return {next(g for g in m.groups() if g) for m in declared.finditer(text)} - {CLASS}


def accesses(texts, data, only):
    """`holder.member` / `holder->member` / `holder().member` counts per member, and the files they're in.
    Holders are each file's own plus those the headers among `texts` declare."""
    helper_names = set().union(*(holders(t) for p, t in texts.items() if p.endswith(".h")))
    member = "|".join(sorted(data, key=len, reverse=True))
    counts = collections.Counter()
    files = collections.defaultdict(set)
    for path, text in texts.items():
        names = holders(text) | helper_names
        if only:
            names &= only
        if not names:
            continue
        access = re.compile(r"\b(?:" + "|".join(sorted(names)) + r")\b\s*(?:\(\s*\))?\s*(?:\.|->)\s*(" + member + r")\b(?!\s*\()")
        for m in access.finditer(text):
            counts[m.group(1)] += 1
            files[m.group(1)].add(path)
    return counts, files


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    rev = args[0] if args else "HEAD"
    show_names = "--names" in sys.argv
    # --files-of=REV: only the test files that exist at REV too (the same tests before and after)
    # --editor-of=REV: the editor-facing members are those the editor of REV names (one split for two revisions)
    editor_of = next((a.split("=", 1)[1] for a in sys.argv if a.startswith("--editor-of=")), None)
    files_of = next((a.split("=", 1)[1] for a in sys.argv if a.startswith("--files-of=")), None)
    # --holder=p: count only accesses through processors held under these names
    only = set(next((a.split("=", 1)[1].split(",") for a in sys.argv if a.startswith("--holder=")), []))
    tree = files_at(rev)
    header = read(rev, HEADER)
    functions, data = members(header)

    code_paths = [p for p in tree if p.endswith((".cpp", ".h")) and not p.startswith(("tests/", "bench/"))]
    sources = {p: strip(read(rev, p)) for p in code_paths if p.startswith(("processor/", "ui/", "deliverables/", "dsp/"))}
    per_file = collections.Counter()
    undefined = []
    for name, inline in functions:
        where = [HEADER] if inline else definitions(rev, sources, name)
        if not where:
            undefined.append(name)
        for w in set(where):
            per_file[w] += 1

    data = sorted(set(data) - {"apvts"})
    test_paths = [p for p in tree if p.startswith("tests/") and p.endswith((".cpp", ".h"))]
    if files_of:
        test_paths = [p for p in test_paths if p in set(files_at(files_of))]
    tests = {p: strip(read(rev, p)) for p in test_paths}
    if editor_of:
        editor = {p: strip(read(editor_of, p)) for p in files_at(editor_of) if p.startswith("ui/") and p.endswith((".cpp", ".h"))}
    else:
        editor = {p: t for p, t in sources.items() if p.startswith("ui/")}
    counts, files = accesses(tests, data, only)
    editor_facing = set(accesses(editor, data, set())[0])
    internal = {n: c for n, c in counts.items() if n not in editor_facing}

    print(f"revision {git(rev, 'rev-parse', '--short', rev).strip()}")
    print(f"member functions declared in {HEADER}: {len(functions)}")
    print(f"  defined in {len([f for f in per_file if f.startswith('processor/') and f.endswith('.cpp')])} source files of processor/"
          f" (and inline in {HEADER}: {per_file.get(HEADER, 0)})")
    for f, c in sorted(per_file.items(), key=lambda x: (-x[1], x[0])):
        print(f"    {c:3d} {f}")
    if undefined:
        print(f"  declared, no definition found: {', '.join(undefined)}")
    print(f"data members (apvts left out): {len(data)}")
    print(f"test accesses to data members: {sum(counts.values())} in {len(set().union(*files.values())) if files else 0} test files;"
          f" {sum(internal.values())} to members the editor (ui/) never names")
    print(f"  editor-facing: {', '.join(f'{n} {counts[n]}' for n in sorted(editor_facing, key=lambda n: -counts[n]) if counts[n])}")
    top = sorted(internal.items(), key=lambda x: (-x[1], x[0]))
    print("  " + ", ".join(f"{n} {c}" for n, c in (top if show_names else top[:12])))
    if show_names:
        for n, _ in top:
            print(f"  {n}: {', '.join(sorted(files[n]))}")


if __name__ == "__main__":
    main()
