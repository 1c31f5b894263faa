#!/usr/bin/env python3
"""The baseline for m3u_bench: the same playlist job in plain Python (a line loop, `re` for
attributes and episode marks), building the same rows as dicts.
Usage:
  m3u_baseline.py FILE  -> prints the seconds taken inside Python (wall, then CPU) and the row
      counts, from the same parse as the dump's (commas inside quotes included);
  m3u_baseline.py --json FILE  -> what narvo-m3u-dump does with a local file, as a whole process:
      the catalogue as one JSON document (json module) on stdout, relative entries left out;
  m3u_baseline.py --compare A.json B.json  -> whether two such documents hold the same lists of
      rows with the same keys, and how many rows differ in a value."""
import gzip
import json
import re
import sys
import time
from urllib.parse import urljoin, urlsplit

ATTR = re.compile(r'([^\s=,]+)=(?:"([^"]*)"?|\'([^\']*)\'?|([^\s,]*))')
DURATION = re.compile(r'^\s*(-?\d+(?:\.\d+)?)')
SCHEME = re.compile(r'^[a-zA-Z][a-zA-Z0-9+.-]*://')
MARKS = [
    re.compile(r'\b[Ss](\d{1,2})\s*[\.\-_ ]?\s*[Ee](\d{1,3})\b', re.ASCII),
    re.compile(r'\b[Tt](\d{1,2})\s*[\.\-_ ]?\s*[Ee](\d{1,3})\b', re.ASCII),
    re.compile(r'\b(\d{1,2})[xX](\d{2,3})\b', re.ASCII),
    re.compile(r'(?:temporada|temp\.?|season|saison|staffel)\s*(\d{1,2})\D{1,12}?'
               r'(?:epis[oó]dio|episode|ep\.?|cap[ií]tulo|cap\.?)\s*(\d{1,3})', re.IGNORECASE),
]
# The attributes before the title: up to the first comma outside double quotes.
ATTRIBUTE_PART = re.compile(r'(?:[^",]|"[^"]*"?)*')
TRAIL = re.compile(r'[\s\-–—:|._\(\[]+$')
FOLD = str.maketrans('ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêëìíîïñòóôõöùúûüýÿ',
                     'AAAAAACEEEEIIIINOOOOOUUUUYaaaaaaceeeeiiiinooooouuuuyy')
VIDEO = {'mp4', 'mkv', 'avi', 'mov', 'wmv', 'flv', 'webm', 'mpg', 'mpeg', 'm4v', '3gp'}
PLAYABLE = {'http', 'https', 'rtmp', 'rtmps', 'rtsp', 'udp', 'rtp'}


def fnv1a31(text):
    h = 0x811C9DC5
    for b in text.encode('utf-8'):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h & 0x7FFFFFFF


def claim(ids, h):
    c = h or 1
    while c in ids:
        c = (c + 1) & 0x7FFFFFFF or 1
    ids.add(c)
    return c


def fold(text):
    return text.lower().translate(FOLD)


def attributes(text):
    out = {}
    for m in ATTR.finditer(text):
        v = m.group(2) if m.group(2) is not None else m.group(3) if m.group(3) is not None else m.group(4)
        out[m.group(1).lower()] = v.strip()
    return out


def extension(url):
    path = urlsplit(url).path
    dot = path.rfind('.')
    if dot < 0 or dot + 1 >= len(path):
        return ''
    rest = path[dot + 1:].lower()
    return rest if len(rest) <= 5 and '/' not in rest else ''


def parse(text, base, counts=None):
    items, guide, header = [], None, False
    group, pending = '', None
    for line in text.split('\n'):
        line = line.strip().lstrip('\ufeff')
        if not line:
            continue
        if line[0] == '#':
            tag = line[:7].upper()
            if tag == '#EXTM3U':
                if not header:
                    header = True
                    a = attributes(line[7:])
                    for k in ('url-tvg', 'x-tvg-url', 'tvg-url'):
                        pieces = [p.strip() for p in a.get(k, '').split(',') if p.strip()]
                        if pieces:
                            guide = pieces[0]
                            break
            elif tag == '#EXTINF':
                body = line[8:]
                m = DURATION.match(body)
                duration = float(m.group(1)) if m else -1
                if m:
                    body = body[m.end():]
                comma = ATTRIBUTE_PART.match(body).end()
                comma = comma if comma < len(body) else -1
                attrs = attributes(body if comma < 0 else body[:comma])
                pending = (attrs, body[comma + 1:].strip() if comma >= 0 else '', duration)
            elif tag == '#EXTGRP':
                group = line.split(':', 1)[1].strip() if ':' in line else ''
            continue
        url = line if SCHEME.match(line) else (urljoin(base, line) if base else '')
        if not url:
            continue
        if url.split(':', 1)[0].lower() not in PLAYABLE:
            if counts is not None:
                counts['dropped'] = counts.get('dropped', 0) + 1
            group, pending = '', None
            continue
        attrs, title, duration = pending if pending else ({}, '', -1)
        title = title or attrs.get('tvg-name') or url.rstrip('/').rsplit('/', 1)[-1] or url
        items.append({
            'title': title, 'url': url, 'tvg_id': attrs.get('tvg-id', ''),
            'logo': attrs.get('tvg-logo') or attrs.get('logo', ''),
            'group': attrs.get('group-title') or group,
            'type': (attrs.get('tvg-type') or attrs.get('type', '')).lower(), 'duration': duration,
        })
        group, pending = '', None
    return items, guide


def classify(item):
    t = item['type']
    if t in ('movie', 'movies', 'film', 'vod'):
        return 'filme', None
    if t in ('series', 'serie', 'episode'):
        return 'episodio', match_marks(item['title'])
    if t in ('live', 'tv'):
        return 'aoVivo', None
    path = urlsplit(item['url']).path.lower()
    if '/series/' in path:
        return 'episodio', match_marks(item['title'])
    if '/movie/' in path:
        return 'filme', None
    if '/live/' in path:
        return 'aoVivo', None
    if extension(item['url']) not in VIDEO:
        return 'aoVivo', None
    m = match_marks(item['title'])
    if m:
        return 'episodio', m
    g = fold(item['group'])
    return ('episodio' if 'serie' in g or 'season' in g or 'temporada' in g else 'filme'), None


def match_marks(title):
    for p in MARKS:
        m = p.search(title)
        if m:
            return m
    return None


def convert(items):
    stream_ids, series_ids = set(), set()
    cats = {'live': {}, 'vod': {}, 'series': {}}
    live, vod, series, urls, by_key = [], [], [], {}, {}

    def number(kind, group):
        if not group:
            return None
        n = cats[kind].setdefault(group, len(cats[kind]) + 1)
        return str(n)

    for it in items:
        kind, mark = classify(it)
        if kind == 'aoVivo':
            i = claim(stream_ids, fnv1a31('live|' + it['tvg_id'] + '|' + fold(it['title']) + '|' + fold(it['group'])))
            urls[str(i)] = it['url']
            live.append({'num': len(live) + 1, 'name': it['title'], 'stream_type': 'live', 'stream_id': i,
                         'stream_icon': it['logo'], 'epg_channel_id': it['tvg_id'] or None, 'added': '0',
                         'category_id': number('live', it['group']), 'custom_sid': '', 'tv_archive': 0,
                         'direct_source': '', 'tv_archive_duration': 0})
        elif kind == 'filme':
            i = claim(stream_ids, fnv1a31('movie|' + fold(it['title']) + '|' + fold(it['group'])))
            urls[str(i)] = it['url']
            vod.append({'num': len(vod) + 1, 'name': it['title'], 'stream_type': 'movie', 'stream_id': i,
                        'stream_icon': it['logo'], 'rating': '0', 'rating_5based': 0, 'added': '0',
                        'category_id': number('vod', it['group']),
                        'container_extension': extension(it['url']) or 'mp4', 'direct_source': ''})
        else:
            name = ''
            if mark:
                name = TRAIL.sub('', it['title'][:mark.start()]).strip()
            name = name or it['group'] or it['title'].strip()
            key = fold(it['group']) + '|' + fold(name)
            s = by_key.get(key)
            if s is None:
                s = {'id': claim(series_ids, fnv1a31('series|' + key)), 'name': name, 'group': it['group'],
                     'category_id': number('series', it['group']), 'cover': it['logo'], 'episodes': []}
                by_key[key] = s
                series.append(s)
            if not s['cover']:
                s['cover'] = it['logo']
            season = int(mark.group(1)) if mark else 1
            ep = int(mark.group(2)) if mark else len(s['episodes']) + 1
            i = claim(stream_ids, fnv1a31('ep|' + key + '|' + str(season) + '|' + str(ep) + '|' + fold(it['title'])))
            urls[str(i)] = it['url']
            s['episodes'].append({'id': i, 'season': season, 'episode_num': ep, 'title': it['title'],
                                  'extension': extension(it['url']) or 'mp4', 'image': it['logo'],
                                  'duration': it['duration']})
    series_rows = [{'num': n + 1, 'name': s['name'], 'series_id': s['id'], 'cover': s['cover'], 'plot': '',
                    'cast': '', 'director': '', 'genre': s['group'], 'releaseDate': '', 'last_modified': '0',
                    'rating': '0', 'rating_5based': 0, 'backdrop_path': [], 'youtube_trailer': '',
                    'episode_run_time': '', 'category_id': s['category_id']} for n, s in enumerate(series)]
    categories = {k: [{'category_id': str(n), 'category_name': g, 'parent_id': 0} for g, n in v.items()]
                  for k, v in cats.items()}
    return live, vod, series_rows, categories, urls


def decoded(raw):
    if len(raw) >= 3 and raw[:2] == b'\x1f\x8b':
        raw = gzip.decompress(raw)
    try:
        return raw.decode('utf-8')
    except UnicodeDecodeError:
        return raw.decode('latin-1')


def dump(path):
    counts = {}
    items, guide = parse(decoded(open(path, 'rb').read()), '', counts)
    live, vod, series, categories, _ = convert(items)
    document = {'guide_url': guide, 'dropped_entries': counts.get('dropped', 0),
                'live_categories': categories['live'], 'vod_categories': categories['vod'],
                'series_categories': categories['series'], 'live': live, 'vod': vod, 'series': series}
    # One shot: json.dumps runs the C encoder, json.dump would run the pure-Python one.
    sys.stdout.write(json.dumps(document, ensure_ascii=False, separators=(',', ':')))
    sys.stdout.write('\n')


def compare(a, b):
    first, second = json.load(open(a, encoding='utf-8')), json.load(open(b, encoding='utf-8'))
    if sorted(first) != sorted(second):
        print('different members', sorted(first), sorted(second))
        return 1
    rows, differing, problems = 0, 0, []
    for name in first:
        x, y = first[name], second[name]
        if not isinstance(x, list) or not isinstance(y, list):
            if x != y:
                problems.append(f'{name}: {x!r} against {y!r}')
            continue
        if len(x) != len(y):
            problems.append(f'{name}: {len(x)} rows against {len(y)}')
            continue
        for n, (r, s) in enumerate(zip(x, y)):
            rows += 1
            if list(r) != list(s):
                problems.append(f'{name}[{n}]: keys {list(r)} against {list(s)}')
                break
            differing += r != s
    for p in problems:
        print(p)
    print(f'{"same" if not problems else "different"} {rows} rows, {differing} differ in a value')
    return 1 if problems else 0


def main():
    if sys.argv[1] == '--json':
        return dump(sys.argv[2])
    if sys.argv[1] == '--compare':
        return compare(sys.argv[2], sys.argv[3])
    raw = open(sys.argv[1], 'rb').read()
    start, cpu = time.perf_counter(), time.process_time()
    text = decoded(raw)
    items, guide = parse(text, 'http://srv.example:8080/get.php?username=u&password=p&type=m3u')
    live, vod, series, _, urls = convert(items)
    took, cpu = time.perf_counter() - start, time.process_time() - cpu
    print(f'{took:.4f} {cpu:.4f} {len(live)} {len(vod)} {len(series)} {len(urls)}')


if __name__ == '__main__':
    sys.exit(main())
