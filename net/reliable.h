// Reliable messages: numbered datagrams that the receiver acknowledges and
// the sender repeats until they are. Sending is stop-and-wait: only the
// oldest unacknowledged message is on the wire, repeated every 0.5 s.
// Receiving delivers strictly in sequence order, holding early arrivals
// back, at most 256 ahead of the expected number: one further ahead is
// neither kept nor acknowledged, so the server repeats it later.
#pragma once

#include <cstdint>

// Queues a message of the kind (payload cut at 466 bytes) behind the others;
// without a socket prints "Not connected to server" and queues nothing.
void net_send_reliable(int kind, const void* payload, int length);
// The resend step: the head of the queue goes out when its time has come.
void net_reliable_resend();
// A server acknowledgment (type 18): frees the head when it carries the
// sequence number.
void net_reliable_acknowledged(uint32_t sequence);
// A server reliable datagram (type 17): acknowledged at once, then handed
// to net_handle_message in order.
void net_reliable_received(const uint8_t* datagram, int length);
// 1 while a message with this sequence number waits in the outgoing queue.
int net_reliable_pending(uint32_t sequence);
// Frees both lists.
void net_reliable_free();
