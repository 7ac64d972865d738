#!/usr/bin/env python3
"""html_words.py OUT.pot PAGE.html...

The English of the page's and the studio's HTML for the catalogue: every
text node and aria-label, title, placeholder and alt, whitespace folded as
web/words.js folds it when it looks them up. Left out: scripts, styles,
<noscript> (shown only where no script runs to translate it), settings'
lines (code), what the scripts fill in (pre, textarea), and names, the same
in every language: a text without a lowercase word, one file or program
name."""
import html.parser
import re
import sys

ATTRS = ('aria-label', 'title', 'placeholder', 'alt')
SKIP = ('script', 'style', 'noscript', 'textarea', 'pre', 'canvas', 'code')
VOID = ('meta', 'link', 'input', 'br', 'img', 'hr', 'source', 'wbr', 'area', 'base', 'col', 'embed',
        'param', 'track')


def words(text):
    text = re.sub(r'\s+', ' ', text).strip()
    if not re.search('[a-z]{2}', text):
        return None
    if re.fullmatch(r'zoq|zoq-[\w.-]+|[\w-]+\.\w+', text):
        return None
    return text


class Page(html.parser.HTMLParser):
    def __init__(self, name, found):
        super().__init__(convert_charrefs=True)
        self.name, self.found, self.skipping = name, found, []

    def keep(self, text):
        text = words(text)
        if text:
            self.found.setdefault(text, []).append('%s:%d' % (self.name, self.getpos()[0]))

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ATTRS and value:
                self.keep(value)
        if tag not in VOID:
            self.skipping.append(tag in SKIP or bool(self.skipping and self.skipping[-1]))

    def handle_startendtag(self, tag, attrs):
        for name, value in attrs:
            if name in ATTRS and value:
                self.keep(value)

    def handle_endtag(self, tag):
        if tag not in VOID and self.skipping:
            self.skipping.pop()

    def handle_data(self, data):
        if not (self.skipping and self.skipping[-1]):
            self.keep(data)


def quoted(s):
    return '"' + s.replace('\\', '\\\\').replace('"', '\\"') + '"'


def main():
    if len(sys.argv) < 3:
        sys.exit('usage: html_words.py OUT.pot PAGE.html...')
    found = {}
    for path in sys.argv[2:]:
        with open(path, encoding='utf-8') as f:
            page = Page(path, found)
            page.feed(f.read())
            page.close()
    with open(sys.argv[1], 'w', encoding='utf-8') as out:
        out.write('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n')
        for text in sorted(found):
            out.write('\n#: %s\nmsgid %s\nmsgstr ""\n' % (' '.join(found[text]), quoted(text)))


main()
