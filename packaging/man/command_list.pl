#!/usr/bin/perl
# help2man leaves the command list of relvoctl's help (a synopsis line, then its summary indented below it) as
# plain paragraphs. This turns each pair into a tagged paragraph: the synopsis as the tag, with the command and
# its options in bold and the value words in italics, the summary as the text. A global option with its text
# below it (a hanging paragraph) becomes a tagged paragraph too. Usage: command_list.pl PAGE
use strict;
use warnings;

my $file = shift or die "usage: command_list.pl PAGE\n";
open(my $in, '<', $file) or die "$file: $!\n";
my $page = do { local $/; <$in> };
close($in);

sub tag {
    my ($synopsis) = @_;
    $synopsis =~ s/\\f[BIR]|\\\/|\\,//g;
    my ($command, $rest) = $synopsis =~ /^(\S+)\s*(.*)$/;
    $rest =~ s/((?<![\w\\])\\-(?:\\-)?[a-z](?:[a-z0-9]|\\-)*)/\\fB$1\\fR/g;
    $rest =~ s/\b([A-Z][A-Z]*)\b/\\fI$1\\fR/g;
    return ".TP\n\\fB$command\\fR $rest\n";
}

my $count = 0;
if ($page =~ /^(.*?\n\.SS "Commands:"\n)(.*?)(\n\.(?:PP|SH|SS)\b.*)$/s) {
    my ($before, $list, $after) = ($1, $2, $3);
    $count = ($list =~ s/^\.IP\n([^\n]*)\n\.IP\n/tag($1)/gme);
    $page = $before . $list . $after;
}
die "$file: no command list found\n" unless $count;
$page =~ s/^\.HP\n([^\n]*)\n\.IP\n/.TP\n$1\n/gm;
open(my $out, '>', $file) or die "$file: $!\n";
print $out $page;
close($out) or die "$file: $!\n";
