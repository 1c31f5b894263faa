#!/usr/bin/env python3
"""The baseline for trending_bench: the trending title normalisation, the words of 3 characters
or more, the years and the word -> rows map in plain Python (`re`), over the same names, timed
inside Python. Usage: trending_baseline.py FILE (one name a line)
-> prints "seconds <s> tokens <distinct words> postings <row entries>"."""
import re
import sys
import time

LABEL = re.compile(r'^[a-z\s]+\|\s*')
YEAR4 = re.compile(r'\s*[\(\[]?\d{4}[\)\]]?\s*', re.ASCII)
QUALITY = re.compile(r'\s*[\(\[]?(?:hdr|hd|fhd|4k|1080p|720p|sdr|hevc)[\)\]]?\s*', re.IGNORECASE)
LANGUAGE = re.compile(r'\s*[\(\[]?(?:dublado|dub|legendado|leg|dual|nacional)[\)\]]?\s*', re.IGNORECASE)
SEPARATORS = re.compile(r'[._\-]+')
OTHER = re.compile(r'[^\w\s]', re.ASCII)
SPACES = re.compile(r'\s+')
YEAR = re.compile(r'\b(?:19|20)\d{2}\b', re.ASCII)


def normalize(text):
    t = text.lower()
    t = LABEL.sub('', t, count=1)
    t = YEAR4.sub(' ', t)
    t = QUALITY.sub(' ', t)
    t = LANGUAGE.sub(' ', t)
    t = SEPARATORS.sub(' ', t)
    t = OTHER.sub('', t)
    return SPACES.sub(' ', t).strip()


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        names = f.read().split('\n')
    if names and names[-1] == '':
        names.pop()
    start = time.perf_counter()
    normalized = []
    years = []
    tokens = {}
    for i, name in enumerate(names):
        n = normalize(name)
        normalized.append(n)
        m = YEAR.search(name)
        years.append(int(m.group(0)) if m else None)
        seen = set()
        for word in n.split(' '):
            if len(word) >= 3 and word not in seen:
                seen.add(word)
                tokens.setdefault(word, []).append(i)
    seconds = time.perf_counter() - start
    postings = sum(len(v) for v in tokens.values())
    print(f"seconds {seconds:.4f} tokens {len(tokens)} postings {postings}")


if __name__ == '__main__':
    main()
