// The one datagram socket of the network client, over POSIX UDP sockets:
// name lookup with an optional port, a non-blocking IPv4 socket that stays
// unconnected (so an ICMP error from a closed port never turns a later
// receive into an error), send, receive and close. Every operation clears
// the shared last-error text and sets it on a real failure; nothing here
// prints, the network client does. The error texts are the Windows Sockets
// names of the failures ("WSAECONNREFUSED"), which the game has always shown.
#pragma once

#include <cstdint>

enum { UDP_ADDRESS_LENGTH = 16 };

// An IPv4 socket address as the client keeps the server's and each sender's:
// the length of the address (16) and then the address itself.
struct UdpAddress {
  int length;
  uint16_t family;  // 2, IPv4
  uint16_t port;    // network byte order
  uint8_t ip[4];
  uint8_t zero[8];
};

// Set by the first udp_resolve or udp_open, cleared by udp_cleanup. There is
// no library to start on Linux: the flag only says the layer was used.
extern int udp_started;
// Null after a success and after a receive that found nothing waiting;
// otherwise a constant name or a decimal number.
extern const char* udp_error;

// Splits "host[:port]": when what follows the last ':' is all digits, it is
// the port, which must lie in 1..65535 (else the text is refused), and the
// host is the text before it; otherwise the whole text is the host and the
// port is default_port. Returns the port, or 0 when refused; *host_length
// is the length of the host part.
int udp_split_port(const char* text, int default_port, int* host_length);

// Looks the host up (a dotted address and "localhost" need no network) and
// takes its first IPv4 address. 1, or 0 when the name does not resolve.
int udp_resolve(UdpAddress* address, const char* text, int default_port);
// A non-blocking IPv4 UDP socket, or -1.
int udp_open();
// A socket bound to 127.0.0.1 at a port the system picks, whose address is
// stored in bound: the loopback race server of the tests. -1 on failure.
int udp_open_loopback(UdpAddress* bound);
void udp_close(int socket);
// Bytes sent, or -1 with the error text set.
int udp_send(int socket, const void* data, int length, const UdpAddress* address);
// The bytes stored into buffer (a longer datagram keeps its first size
// bytes), with the sender's address; -1 when nothing is waiting (the error
// text stays null) or on a real error (the error text is set).
int udp_receive(int socket, void* buffer, int size, UdpAddress* sender);
// Once at shut-down.
void udp_cleanup();
// Sets the error text from errno.
void udp_error_name();

// 1 when both name the same family, port and address.
int udp_address_same(const UdpAddress* a, const UdpAddress* b);
// The port in host byte order.
int udp_address_port(const UdpAddress* address);

// The Windows Sockets code of an errno value, or 0 when it has none.
int udp_errno_code(int error);
// The Windows Sockets code of a getaddrinfo failure, or 0 when it has none.
int udp_lookup_code(int error);
// The text of a Windows Sockets code: null for 10004 (interrupted) and 10035
// (would block), the code's name when it has one, else its decimal digits
// written into digits.
const char* udp_code_name(int code, char digits[16]);
