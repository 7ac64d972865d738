#!/usr/bin/perl
# man_ja.pl PAGE: a Japanese manual page as groff can fill it. groff knows
# no place to break a line of kanji and kana, so a break point (\:) goes
# between two of them, and a line that ends in one and is followed by a line
# that starts with one runs on without a space (\c); left-adjusted, as
# Japanese text is set. The coding line tells preconv and man its encoding.
use strict;
use warnings;
use open qw(:std :encoding(UTF-8));

my $cjk = qr/[\p{Han}\p{Hiragana}\p{Katakana}ー、。：（）「」]/;
my @lines = <>;
# Whatever the reader's locale, the page says what it is written in.
print ".\\\" -*- coding: UTF-8 -*-\n";
for my $i (0 .. $#lines) {
    my $line = $lines[$i];
    if ($line !~ /^\.(?![BIR]{1,2} )/) {
        $line =~ s/(?<=$cjk)(?=$cjk)/\\:/g;
        my $next = $i < $#lines ? $lines[$i + 1] : '';
        $line =~ s/($cjk)\n\z/$1\\c\n/ if $next =~ /^$cjk/;
    }
    print $line;
    print ".ad l\n" if $line =~ /^\.TH/;
}
