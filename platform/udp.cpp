/*
 * Sends and receives IPv4 datagrams on non-blocking sockets and reports failures under Windows
 * Sockets names. A failing call passes its errno or resolver result through a code table to a
 * name, which ends up in udp_error; a failure without a code is shown as the platform's number.
 * The socket and resolver calls clear udp_error first, so it speaks of the latest one only.
 * Interrupted and would-block conditions have no name, so -1 with a null udp_error means there was
 * nothing to do yet. Addresses keep their port in network byte order throughout.
 */
#include "platform/udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Set by resolving or opening, cleared by udp_cleanup.
int udp_started = 0;
// Points to a constant name or into error_digits, so a number's text lasts only until the next one
// is written there.
const char* udp_error = nullptr;

namespace {

char error_digits[16];

// The table of these is searched by halving, so its entries must stay in ascending code order.
struct CodeName {
  int code;
  const char* name;
};

// Every code the Windows Sockets header names, in code order.
const CodeName CODE_NAMES[] = {
    {6, "WSA_INVALID_HANDLE"},
    {8, "WSA_NOT_ENOUGH_MEMORY"},
    {87, "WSA_INVALID_PARAMETER"},
    {995, "WSA_OPERATION_ABORTED"},
    {996, "WSA_IO_INCOMPLETE"},
    {997, "WSA_IO_PENDING"},
    {10009, "WSAEBADF"},
    {10013, "WSAEACCES"},
    {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},
    {10024, "WSAEMFILE"},
    {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},
    {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},
    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},
    {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"},
    {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},
    {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},
    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},
    {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},
    {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},
    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},
    {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},
    {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},
    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},
    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},
    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},
    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},
    {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},
    {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"},
    {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},
    {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},
    {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"},
    {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"},
    {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},
    {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},
    {10112, "WSAEREFUSED"},
    {11001, "WSAHOST_NOT_FOUND"},
    {11002, "WSATRY_AGAIN"},
    {11003, "WSANO_RECOVERY"},
    {11004, "WSANO_DATA"},
    {11005, "WSA_QOS_RECEIVERS"},
    {11006, "WSA_QOS_SENDERS"},
    {11007, "WSA_QOS_NO_SENDERS"},
    {11008, "WSA_QOS_NO_RECEIVERS"},
    {11009, "WSA_QOS_REQUEST_CONFIRMED"},
    {11010, "WSA_QOS_ADMISSION_FAILURE"},
    {11011, "WSA_QOS_POLICY_FAILURE"},
    {11012, "WSA_QOS_BAD_STYLE"},
    {11013, "WSA_QOS_BAD_OBJECT"},
    {11014, "WSA_QOS_TRAFFIC_CTRL_ERROR"},
    {11015, "WSA_QOS_GENERIC_ERROR"},
    {11016, "WSA_QOS_ESERVICETYPE"},
    {11017, "WSA_QOS_EFLOWSPEC"},
    {11018, "WSA_QOS_EPROVSPECBUF"},
    {11019, "WSA_QOS_EFILTERSTYLE"},
    {11020, "WSA_QOS_EFILTERTYPE"},
    {11021, "WSA_QOS_EFILTERCOUNT"},
    {11022, "WSA_QOS_EOBJLENGTH"},
    {11023, "WSA_QOS_EFLOWCOUNT"},
    {11024, "WSA_QOS_EUNKOWNPSOBJ"},
    {11025, "WSA_QOS_EPOLICYOBJ"},
    {11026, "WSA_QOS_EFLOWDESC"},
    {11027, "WSA_QOS_EPSFLOWSPEC"},
    {11028, "WSA_QOS_EPSFILTERSPEC"},
    {11029, "WSA_QOS_ESDMODEOBJ"},
    {11030, "WSA_QOS_ESHAPERATEOBJ"},
    {11031, "WSA_QOS_RESERVED_PETYPE"},
};

// This table is searched from the front, so its order is free and errno values that coincide, as
// EAGAIN and EWOULDBLOCK do on Linux, do no harm.
struct ErrnoCode {
  int error;
  int code;
};

// The errno values that have a Windows Sockets counterpart.
const ErrnoCode ERRNO_CODES[] = {
    {EINTR, 10004},          {EBADF, 10009},           {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},         {EMFILE, 10024},          {EAGAIN, 10035},       {EWOULDBLOCK, 10035},
    {EINPROGRESS, 10036},    {EALREADY, 10037},        {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},       {EPROTOTYPE, 10041},      {ENOPROTOOPT, 10042},  {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},     {EPFNOSUPPORT, 10046}, {EAFNOSUPPORT, 10047},
    {EADDRINUSE, 10048},     {EADDRNOTAVAIL, 10049},   {ENETDOWN, 10050},     {ENETUNREACH, 10051},
    {ENETRESET, 10052},      {ECONNABORTED, 10053},    {ECONNRESET, 10054},   {ENOBUFS, 10055},
    {EISCONN, 10056},        {ENOTCONN, 10057},        {ESHUTDOWN, 10058},    {ETOOMANYREFS, 10059},
    {ETIMEDOUT, 10060},      {ECONNREFUSED, 10061},    {ELOOP, 10062},        {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},      {EHOSTUNREACH, 10065},    {ENOTEMPTY, 10066},    {EUSERS, 10068},
    {EDQUOT, 10069},         {ESTALE, 10070},          {EREMOTE, 10071},      {ECANCELED, 10103},
    {ENOMEM, 8},
};

void error_set_digits(int number) {
  snprintf(error_digits, sizeof error_digits, "%d", number);
  udp_error = error_digits;
}

// The error text of a platform failure: its Windows Sockets name when the
// failure has a code, else the platform's own number.
void error_set(int code, int platform_number) {
  // Code 0 stands for no counterpart. The name may come back null, for the two codes udp_code_name
  // leaves out, and udp_error is then null as well.
  if (code) {
    udp_error = udp_code_name(code, error_digits);
  } else {
    error_set_digits(platform_number);
  }
}

// An empty text does not count as digits, so "host:" is not taken to carry a port.
int all_digits(const char* text) {
  if (!*text) return 0;
  for (; *text; text++) {
    if (*text < '0' || *text > '9') return 0;
  }
  return 1;
}

// Clears the whole address first so that no byte is left undefined. The port is copied as it is,
// in network order; udp_address_port turns it round for reading.
void address_from_sockaddr(UdpAddress* address, const sockaddr_in* in) {
  memset(address, 0, sizeof *address);
  address->length = UDP_ADDRESS_LENGTH;
  address->family = static_cast<uint16_t>(in->sin_family);
  address->port = in->sin_port;
  memcpy(address->ip, &in->sin_addr.s_addr, 4);
}

// The reverse of address_from_sockaddr; the address's length field is not used.
void sockaddr_from_address(sockaddr_in* in, const UdpAddress* address) {
  memset(in, 0, sizeof *in);
  in->sin_family = static_cast<sa_family_t>(address->family);
  in->sin_port = address->port;
  memcpy(&in->sin_addr.s_addr, address->ip, 4);
}

}  // namespace

// Gives the constant name of a code, or writes its number into digits when the table has none:
// 10048 gives "WSAEADDRINUSE", 10012 gives "10012". The result may therefore point into the
// caller's array and lasts no longer than that.
const char* udp_code_name(int code, char digits[16]) {
  // These are what EINTR and EAGAIN map to: passing conditions on a non-blocking socket, answered
  // with null rather than an error text.
  if (code == 10004 || code == 10035) return nullptr;
  int low = 0, high = static_cast<int>(sizeof CODE_NAMES / sizeof CODE_NAMES[0]) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    if (CODE_NAMES[middle].code == code) return CODE_NAMES[middle].name;
    if (CODE_NAMES[middle].code < code)
      low = middle + 1;
    else
      high = middle - 1;
  }
  snprintf(digits, 16, "%d", code);
  return digits;
}

int udp_errno_code(int error) {
  for (const ErrnoCode& entry : ERRNO_CODES) {
    if (entry.error == error) return entry.code;
  }
  return 0;
}

// Resolver results are numbered apart from errno, so they need a mapping of their own. 0 makes
// error_set fall back to the plain number.
int udp_lookup_code(int error) {
  switch (error) {
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_NODATA: return 11004;
    case EAI_MEMORY: return 8;
    default: return 0;
  }
}

void udp_error_name() {
  // Must run straight after the failed call, before another one can change errno.
  int error = errno;
  error_set(udp_errno_code(error), error);
}

// Splits at the last colon, and only if nothing but digits follows: "localhost:26000" gives host
// length 9 and port 26000, while "localhost" gives 9 and the default port. The text is not
// changed, so the host part is not terminated. 0 means an unusable port, whether written as 0 or
// too large.
int udp_split_port(const char* text, int default_port, int* host_length) {
  size_t length = strlen(text);
  const char* colon = strrchr(text, ':');
  if (!colon || !all_digits(colon + 1)) {
    *host_length = static_cast<int>(length);
    return default_port;
  }
  *host_length = static_cast<int>(colon - text);
  int port = 0;
  for (const char* p = colon + 1; *p; p++) {
    port = port * 10 + (*p - '0');
    // Checked after each digit, so a long row of digits cannot overflow: 70000 is refused at its
    // last digit, and port is at most 65535 before each multiplication.
    if (port > 65535) return 0;
  }
  return port;
}

// Fills address from a host name or dotted address with an optional port, answering 1, or 0 on
// failure. The lookup can block, unlike the socket calls. An unusable port fails before the
// lookup, with udp_error still null and the address holding only its length.
int udp_resolve(UdpAddress* address, const char* text, int default_port) {
  udp_started = 1;
  udp_error = nullptr;
  memset(address, 0, sizeof *address);
  address->length = UDP_ADDRESS_LENGTH;
  int host_length;
  int port = udp_split_port(text, default_port, &host_length);
  if (!port) return 0;
  char* host = static_cast<char*>(malloc(static_cast<size_t>(host_length) + 1));
  if (!host) return 0;
  memcpy(host, text, static_cast<size_t>(host_length));
  host[host_length] = '\0';

  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  // Restricted to IPv4, which is what makes copying the result into a sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  int result = getaddrinfo(host, nullptr, &hints, &found);
  free(host);
  if (result != 0 || !found) {
    // EAI_SYSTEM only says that the cause is in errno; other results are codes themselves.
    if (result == EAI_SYSTEM)
      udp_error_name();
    else
      error_set(udp_lookup_code(result), result);
    return 0;
  }
  sockaddr_in in;
  // The first address found is taken. Its port is unset because no service was given to the
  // lookup, so it is filled in afterwards.
  memcpy(&in, found->ai_addr, sizeof in);
  freeaddrinfo(found);
  in.sin_port = htons(static_cast<uint16_t>(port));
  address_from_sockaddr(address, &in);
  return 1;
}

int udp_open() {
  udp_started = 1;
  udp_error = nullptr;
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) {
    udp_error_name();
    return -1;
  }
  // The old flags are read first so that setting O_NONBLOCK keeps the others.
  int flags = fcntl(s, F_GETFL, 0);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) < 0) {
    // Named before closing, since close may change errno.
    udp_error_name();
    close(s);
    return -1;
  }
  return s;
}

// Opens a socket that only this machine can reach and answers its address in bound, which is left
// untouched on failure.
int udp_open_loopback(UdpAddress* bound) {
  int s = udp_open();
  if (s < 0) return -1;
  sockaddr_in in;
  memset(&in, 0, sizeof in);
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still 0 from the memset, so bind picks a free one and getsockname reads back
  // which.
  socklen_t size = sizeof in;
  if (bind(s, reinterpret_cast<sockaddr*>(&in), sizeof in) < 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&in), &size) < 0) {
    udp_error_name();
    close(s);
    return -1;
  }
  address_from_sockaddr(bound, &in);
  return s;
}

// A negative socket is accepted and ignored, so the result of a failed open can be passed in.
void udp_close(int socket) {
  udp_error = nullptr;
  if (socket >= 0) close(socket);
}

// Answers the bytes sent, or -1. An interrupted send is simply repeated; a full send queue gives
// -1 with a null udp_error.
int udp_send(int socket, const void* data, int length, const UdpAddress* address) {
  udp_error = nullptr;
  sockaddr_in in;
  sockaddr_from_address(&in, address);
  ssize_t sent;
  do {
    sent = sendto(socket, data, static_cast<size_t>(length), 0, reinterpret_cast<const sockaddr*>(&in), sizeof in);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) {
    udp_error_name();
    return -1;
  }
  return static_cast<int>(sent);
}

// Answers the size of one datagram, where 0 is a valid empty one, or -1 with a null udp_error when
// none is waiting. A datagram longer than size is cut to it and the rest is lost. The sender is
// written only on success.
int udp_receive(int socket, void* buffer, int size, UdpAddress* sender) {
  udp_error = nullptr;
  sockaddr_in in;
  socklen_t in_size = sizeof in;
  memset(&in, 0, sizeof in);
  ssize_t got;
  do {
    got = recvfrom(socket, buffer, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&in), &in_size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    udp_error_name();
    return -1;
  }
  address_from_sockaddr(sender, &in);
  return static_cast<int>(got);
}

// Clears the flag only; open sockets stay open and must be closed one by one.
void udp_cleanup() { udp_started = 0; }

// Compares field by field, leaving out the length. Ports can be compared without conversion as
// both are in network order.
int udp_address_same(const UdpAddress* a, const UdpAddress* b) {
  return a->family == b->family && a->port == b->port && memcmp(a->ip, b->ip, 4) == 0;
}

int udp_address_port(const UdpAddress* address) { return ntohs(address->port); }
