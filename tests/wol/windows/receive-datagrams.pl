#!/usr/bin/perl
# Writes each UDP datagram that reaches ADDRESS:PORT as one line of lower-case hex to OUTPUT, and
# the bound port to OUTPUT.ready once it listens. Ends after SECONDS or on SIGTERM.
#   receive-datagrams.pl ADDRESS PORT OUTPUT SECONDS
use strict;
use warnings;
use IO::Socket::INET;
use IO::Select;

my ($address, $port, $output, $seconds) = @ARGV;
die "usage: $0 ADDRESS PORT OUTPUT SECONDS\n" unless defined $seconds;
my $socket = IO::Socket::INET->new(Proto => 'udp', LocalAddr => $address, LocalPort => $port)
    or die "receive-datagrams: cannot bind $address:$port: $@\n";
open(my $out, '>', $output) or die "receive-datagrams: $output: $!\n";
$out->autoflush(1);
open(my $ready, '>', "$output.ready") or die "receive-datagrams: $output.ready: $!\n";
print $ready $socket->sockport(), "\n";
close($ready);

my $stop = 0;
$SIG{TERM} = sub { $stop = 1; };
my $select = IO::Select->new($socket);
my $deadline = time + $seconds;
while (!$stop && time < $deadline) {
    next unless $select->can_read(0.2);
    my $data;
    defined $socket->recv($data, 70000) or next;
    print $out unpack('H*', $data), "\n";
}
