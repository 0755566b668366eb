#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# Matches message formats, one per line as list_diagnostics.pl prints them,
# against the lines of a text.
#
#   match_messages.pl --unshown MESSAGES TEXT   prints each message that no
#                                              line of TEXT shows
#   match_messages.pl --unknown MESSAGES TEXT   prints each line of TEXT that
#                                              shows none of the messages
#
# A line shows a message when, leaving out its leading and trailing blanks,
# it is the message with some text in place of each conversion ("%s", "%d"
# and the like), followed perhaps by ": " and the description of an error
# number. A message that is a fixed text and "%s", such as "[error] %s", is
# a prefix that another message may carry. Ends with status 1 when anything
# was printed.
use strict;
use warnings;

my ($mode, $messages_file, $text_file) = @ARGV;
die "usage: $0 --unshown|--unknown MESSAGES TEXT\n"
    unless @ARGV == 3 && $mode =~ /^--(?:unshown|unknown)\z/;

my @messages = read_lines($messages_file);
my @lines = grep { /\S/ } map { s/^\s+|\s+\z//gr } read_lines($text_file);
my @prefixes = map { /^([^%]+)%s\z/ ? quotemeta $1 : () } @messages;
my $prefix = @prefixes ? '(?:' . join('|', @prefixes) . ')?' : '';
my @patterns = map { pattern($_) } @messages;

my @printed;
if ($mode eq '--unshown') {
    for my $i (0 .. $#messages) {
        push @printed, $messages[$i] unless grep { $_ =~ $patterns[$i] } @lines;
    }
} else {
    for my $line (@lines) {
        push @printed, $line unless grep { $line =~ $_ } @patterns;
    }
}
print "$_\n" for @printed;
exit(@printed ? 1 : 0);

sub read_lines
{
    my ($file) = @_;
    open(my $in, '<', $file) or die "$0: $file: $!\n";
    chomp(my @lines = <$in>);
    close $in;
    return @lines;
}

sub pattern
{
    my ($message) = @_;
    my $regex = '';
    for my $piece (split /(%%|%[-+ #0]*[0-9]*(?:\.[0-9]+)?(?:hh|h|ll|l|z|j|t)?[diouxXcsp])/, $message) {
        if ($piece eq '%%') {
            $regex .= '%';
        } elsif ($piece =~ /^%/) {
            $regex .= '.+';
        } else {
            $regex .= quotemeta $piece;
        }
    }
    return qr/^$prefix$regex(?:: .+)?\z/;
}
