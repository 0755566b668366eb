#!/usr/bin/perl
# SPDX-License-Identifier: MIT
# Lists every diagnostic that the C++ sources under a directory can write to
# standard error, one per line, as its format: the text as it stands, with
# "%s" and the like where a value goes and without a final newline.
#
#   list_diagnostics.pl SOURCE_DIR
#
# A diagnostic is the message of a call to error() or error_at_line(), to
# report_error(), to perror(), or text that fprintf, fputs or fwrite write to
# stderr. The message is a string literal, a literal passed through
# translate(), gettext() or dcgettext() (or, for a message with plural
# forms, its plural through ngettext() or dcngettext()), or an array or
# pointer that the same
# file initialises with a literal; an error() whose format is only "%s" takes
# its message from the argument after it. A call whose message cannot be
# told this way, and any other use of standard error (stderr, its
# descriptor, the C++ streams cerr and clog), is reported and makes the
# script fail: a new way of writing a message has to be taught here, so that
# no message can be missed without notice.
use strict;
use warnings;
use File::Find;

my $source_dir = shift @ARGV;
die "usage: $0 SOURCE_DIR\n" unless defined $source_dir && !@ARGV;

my @files;
find({ no_chdir => 1,
       wanted => sub { push @files, $File::Find::name if -f && /\.(?:cpp|cc|h|hpp)\z/ } },
     $source_dir);
die "$0: no C++ sources under $source_dir\n" unless @files;

my $failures = 0;
my (@messages, %listed);

# Where a message argument sits, by function: the index of the stream or
# descriptor argument that must name standard error (undef: the function
# always writes there), and the index of the message.
my %calls = (
    error            => [undef, 2],
    error_at_line    => [undef, 4],
    report_error     => [undef, 2],
    perror           => [undef, 0],
    fprintf          => [0, 1],
    vfprintf         => [0, 1],
    fputs            => [1, 0],
    fputs_unlocked   => [1, 0],
    fwrite           => [3, 0],
    fwrite_unlocked  => [3, 0],
    dprintf          => [0, 1],
);
my $call_names = join '|', sort keys %calls;

for my $file (sort @files) {
    scan_file($file);
}
print "$_\n" for @messages;
exit($failures ? 1 : 0);

sub complain
{
    my ($file, $text, $pos, $what) = @_;
    my $line = 1 + (substr($text, 0, $pos) =~ tr/\n//);
    print STDERR "$file:$line: $what\n";
    $failures++;
}

sub scan_file
{
    my ($file) = @_;
    open(my $in, '<', $file) or die "$0: $file: $!\n";
    my $source = do { local $/; <$in> };
    close $in;

    # Two copies of the text, offsets unchanged: $code without comments,
    # and $bare without the contents of literals either, so that neither a
    # comment nor a string can look like a call, a parenthesis or stderr.
    my ($code, $bare) = blank_comments_and_literals($source);

    my %stream_uses;    # offsets of the stderr words that calls account for
    while ($bare =~ /(?<![\w.>:])(?:std::|::)?($call_names)\s*\(/g) {
        my ($name, $start, $open) = ($1, $-[0], $+[0] - 1);
        my $before = substr($bare, 0, $start);
        # A declaration or definition names a type before the function; a
        # member call has an object.
        if ($before =~ /(\w+)\s*\z/ && $1 !~ /^(?:return|else|do|case)\z/) {
            next;
        }
        my @args = split_arguments($bare, $open);
        unless (@args) {
            complain($file, $bare, $start, "cannot read the arguments of $name()");
            next;
        }
        my ($stream_index, $message_index) = @{ $calls{$name} };
        if (defined $stream_index) {
            next if $stream_index > $#args;
            my ($from, $to) = @{ $args[$stream_index] };
            my $stream = substr($bare, $from, $to - $from);
            next unless $stream =~ /^\s*(?:std::)?(?:stderr|STDERR_FILENO|2)\s*\z/;
            while ($stream =~ /\b(?:stderr|STDERR_FILENO)\b/g) {
                $stream_uses{ $from + $-[0] } = 1;
            }
        }
        if ($message_index > $#args) {
            complain($file, $bare, $start, "$name() has no message argument");
            next;
        }
        my $message = resolve_message($code, $args[$message_index]);
        if (defined $message && $message eq '%s' && $name =~ /^(?:error|error_at_line|report_error)\z/
            && $message_index < $#args) {
            $message = resolve_message($code, $args[$message_index + 1]);
        }
        unless (defined $message) {
            my ($from, $to) = @{ $args[$message_index] };
            my $expression = substr($code, $from, $to - $from);
            $expression =~ s/\s+/ /g;
            complain($file, $bare, $start,
                     "cannot tell the message that $name() writes: $expression");
            next;
        }
        $message =~ s/\n\z//;
        if ($message =~ /\n/) {
            complain($file, $bare, $start, "a message of more than one line: $message");
            next;
        }
        push @messages, $message unless $listed{$message}++;
    }

    while ($bare =~ /\b(?:stderr|STDERR_FILENO|cerr|clog)\b/g) {
        next if $stream_uses{ $-[0] };
        complain($file, $bare, $-[0], "writes to standard error in a way this list does not know");
    }
}

# Returns the text with every comment replaced by blanks, and a second copy
# in which the contents of string and character literals are blanked as
# well; line breaks stay where they are.
sub blank_comments_and_literals
{
    my ($text) = @_;
    my ($code, $bare) = ('', '');
    my $blank = sub { my $s = shift; $s =~ s/[^\n]/ /g; $s };
    while ($text =~ m{\G(?:(//[^\n]*)|(/\*.*?\*/)|("(?:[^"\\\n]|\\.)*")|('(?:[^'\\\n]|\\.)*')|([^/"']+|.))}gs) {
        if (defined $1 || defined $2) {
            my $comment = $blank->(defined $1 ? $1 : $2);
            $code .= $comment;
            $bare .= $comment;
        } elsif (defined $3 || defined $4) {
            my $literal = defined $3 ? $3 : $4;
            $code .= $literal;
            my $quote = substr($literal, 0, 1);
            $bare .= $quote . (' ' x (length($literal) - 2)) . $quote;
        } else {
            $code .= $5;
            $bare .= $5;
        }
    }
    return ($code, $bare);
}

# Splits the argument list whose opening parenthesis is at OPEN in the bare
# text, where no literal holds a comma or a bracket any more; returns a
# [from, to) pair of offsets per argument, or nothing when the list does not
# close.
sub split_arguments
{
    my ($bare, $open) = @_;
    my @args;
    my $depth = 0;
    my $from = $open + 1;
    for (my $i = $open + 1; $i < length $bare; ++$i) {
        my $c = substr($bare, $i, 1);
        if ($c =~ /[(\[{]/) {
            ++$depth;
        } elsif ($c =~ /[)\]}]/) {
            if ($depth == 0) {
                push @args, [$from, $i];
                return @args;
            }
            --$depth;
        } elsif ($c eq ',' && $depth == 0) {
            push @args, [$from, $i];
            $from = $i + 1;
        }
    }
    return ();
}

# The text of a message expression, or undef when it cannot be told.
sub resolve_message
{
    my ($code, $arg) = @_;
    my ($from, $to) = @$arg;
    my $expression = substr($code, $from, $to - $from);
    return resolve_expression($code, $expression);
}

sub resolve_expression
{
    my ($code, $expression) = @_;
    $expression =~ s/^\s+|\s+\z//g;
    while ($expression =~ /^\((.*)\)\z/s) {
        $expression = $1;
        $expression =~ s/^\s+|\s+\z//g;
    }
    # One literal, or adjacent literals that the compiler joins.
    if ($expression =~ /^(?:"(?:[^"\\]|\\.)*"\s*)+\z/s) {
        my $text = '';
        while ($expression =~ /"((?:[^"\\]|\\.)*)"/gs) {
            $text .= decode_escapes($1);
        }
        return $text;
    }
    if ($expression =~ /^(?:translate|gettext|_|N_)\s*\((.*)\)\z/s) {
        return resolve_expression($code, $1);
    }
    if ($expression =~ /^(?:dcgettext|dgettext)\s*\(([^,]*),(.*?)(?:,[^,]*)?\)\z/s) {
        return resolve_expression($code, $2);
    }
    # A message with plural forms stands in the list by its plural, which
    # names the same thing as its singular.
    if ($expression =~ /^(d?c?n)gettext\s*\((.*)\)\z/s) {
        my ($kind, $inner) = ($1, $2);
        $inner =~ s/^\s*(?:nullptr|NULL|0|"(?:[^"\\]|\\.)*")\s*,//s if $kind ne 'n';
        my $literal = qr/(?:"(?:[^"\\]|\\.)*"\s*)+/s;
        if ($inner =~ /^\s*$literal,\s*($literal),/s) {
            return resolve_expression($code, $1);
        }
    }
    if ($expression =~ /^[A-Za-z_]\w*\z/) {
        # A named text: "name[] = ..." or "* name = ..." in the same file.
        if ($code =~ /\b\Q$expression\E\s*(?:\[\s*\w*\s*\])?\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+)[;,]/s) {
            return resolve_expression($code, $1);
        }
    }
    return undef;
}

sub decode_escapes
{
    my ($text) = @_;
    my %simple = (n => "\n", t => "\t", a => "\a", b => "\b", f => "\f", r => "\r",
                  v => "\x0b", '"' => '"', "'" => "'", '\\' => '\\', '?' => '?');
    $text =~ s{\\(?:([0-7]{1,3})|x([0-9A-Fa-f]+)|(.))}{
        defined $1 ? chr(oct $1) : defined $2 ? chr(hex $2)
                   : exists $simple{$3} ? $simple{$3} : $3
    }ges;
    return $text;
}
