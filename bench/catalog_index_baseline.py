#!/usr/bin/env python3
"""Baseline for catalog_index_bench: the catalogue index's normalisation, compact names,
display-name and category cleaning, grouping and tiered search in plain Python.

Usage: catalog_index_baseline.py NAMES QUERIES
NAMES lines: kind<TAB>name<TAB>category; QUERIES lines: group<TAB>query.
Prints "rebuild <ms>" and one "<group> <ms>" line per query, timed inside Python."""
import re
import sys
import time
import unicodedata

FOLD = {}
for src, dst in [("àáâãäå", "a"), ("ç", "c"), ("èéêë", "e"), ("ìíîï", "i"), ("ñ", "n"), ("òóôõö", "o"),
                 ("ùúûü", "u"), ("ýÿ", "y"), ("ÀÁÂÃÄÅ", "A"), ("Ç", "C"), ("ÈÉÊË", "E"), ("ÌÍÎÏ", "I"),
                 ("Ñ", "N"), ("ÒÓÔÕÖ", "O"), ("ÙÚÛÜ", "U"), ("Ý", "Y")]:
    for c in src:
        FOLD[ord(c)] = dst

ASCII_NON_WORD = re.compile(r"[^a-zA-Z0-9]+")
ASCII_WORD = re.compile(r"[a-zA-Z0-9]+")
_word_cache = {}


def is_word(c):
    w = _word_cache.get(c)
    if w is None:
        w = unicodedata.category(c)[0] in "LMN"
        _word_cache[c] = w
    return w


def normalize(text):
    return text.lower().translate(FOLD)


def compact(text):
    if text.isascii():
        return ASCII_NON_WORD.sub("", text)
    return "".join(c for c in text if is_word(c))


def tokenize(text):
    if text.isascii():
        return ASCII_WORD.findall(text)
    out, cur = [], []
    for c in text:
        if is_word(c):
            cur.append(c)
        elif cur:
            out.append("".join(cur))
            cur = []
    if cur:
        out.append("".join(cur))
    return out


TAG = re.compile(r"^\s*[\[\(|]\s*[A-Za-z]{2,4}\s*[\]\)|]\s*[-:]?\s*")
LANG = re.compile(r"^[A-Z]{2,3}\s*[-:|]\s+")
YEAR = re.compile(r"[\(\[]\s*((?:19|20)\d{2})\s*[\)\]]\s*$")
SPACES = re.compile(r"\s{2,}")
KIND = re.compile(r"^(Filmes|Séries|Series|Programas de TV|Canais|Movies)\s*[-|:]\s*", re.I)
MARKS = re.compile(r"^[\s|\-:•·]+")
ADULT = re.compile(r"adulto|xxx|adults?|\+18|18\+", re.I)


def clean_display(name):
    t = name.strip()
    s = YEAR.sub("", LANG.sub("", TAG.sub("", t)))
    s = SPACES.sub(" ", s).strip()
    return s or t


def clean_category(name):
    t = name.strip()
    s = MARKS.sub("", KIND.sub("", t)).strip()
    return s or t


def build(rows):
    names, compacts, lengths, ids, cats = [], [], [], {}, []
    raw_to_title = {}
    groups = {}
    for i, (name, category) in enumerate(rows):
        sn = normalize(name)
        names.append(sn)
        compacts.append(compact(sn))
        lengths.append(len(clean_display(name)))
        ids[str(100000 + i)] = i
        title = raw_to_title.get(category)
        if title is None:
            title = clean_category(category or "Sem Categoria")
            raw_to_title[category] = title
        cats.append(title)
        groups.setdefault(title, []).append(i)
    order = sorted(groups, key=lambda n: (ADULT.search(n) is not None, normalize(n)))
    return {"names": names, "compacts": compacts, "lengths": lengths, "ids": ids, "order": order, "groups": groups}


def within(a, b, limit):
    if a == b:
        return 0
    if not a:
        return len(b)
    if not b:
        return len(a)
    if abs(len(a) - len(b)) > limit:
        return limit + 1
    if len(a) < len(b):
        a, b = b, a
    prev = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        cur = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1]))
        if min(cur) > limit:
            return limit + 1
        prev = cur
    return prev[len(b)]


def tier(name, cn, q, cq, tokens):
    if not tokens:
        return -1
    if name == q:
        return 0
    if name.startswith(q):
        return 1
    if len(cq) >= 3:
        if cn == cq:
            return 0
        if cn.startswith(cq):
            return 1
    all_inside = all(t in cn for t in tokens)
    near = len(q) >= 4 and len(name) <= 3 * len(q)
    if not all_inside and not near:
        return -1
    words = tokenize(name)
    if all(any(w.startswith(t) for w in words) for t in tokens):
        return 2
    at = name.find(q)
    if at >= 0:
        if q in words:
            return 3
        if at > 0 and not is_word(name[at - 1]):
            return 4
        if len(q) >= 0.4 * len(name):
            return 4
        if len(q) >= 4:
            return 5
        return -1
    if len(cq) >= 4 and cq in cn:
        return 4
    if len(tokens) >= 2 and all_inside:
        return 6
    if near:
        allowed = 2 if len(q) >= 7 else 1
        for w in words:
            if abs(len(w) - len(q)) <= allowed and within(w, q, allowed) <= allowed:
                return 7
    return -1


def search(index, q, tokens):
    cq = compact(q)
    names, compacts, lengths = index["names"], index["compacts"], index["lengths"]
    keys = []
    for i, cn in enumerate(compacts):
        if all(t in cn for t in tokens):
            t = tier(names[i], cn, q, cq, tokens)
            keys.append((8 if t < 0 else t, lengths[i], i))
    keys.sort()
    return keys[:400]


def main():
    rows = {"m": [], "s": [], "c": []}
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f:
            kind, name, category = line.rstrip("\n").split("\t")
            rows[kind].append((name, category))
    start = time.perf_counter()
    indexes = [build(rows[k]) for k in ("m", "s", "c")]
    print("rebuild %.1f" % ((time.perf_counter() - start) * 1000))
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            group, query = line.rstrip("\n").split("\t", 1)
            start = time.perf_counter()
            q = normalize(query).strip()
            tokens = tokenize(q) if len(q) >= 2 else []
            for index in indexes if tokens else []:
                search(index, q, tokens)
            print("%s %.2f" % (group, (time.perf_counter() - start) * 1000))


main()
