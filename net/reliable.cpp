/*
 * Keeps two lists in net_client: outgoing messages waiting for their acknowledgment, and server
 * messages that came ahead of their turn. net_send_reliable only appends; net_reliable_resend puts
 * the head on the wire, and net_reliable_acknowledged frees it so that the next one can go. Both
 * lists stay in ascending sequence order, which the search and the delivery loop rely on.
 */
#include "net/reliable.h"

#include <cstdlib>
#include <cstring>

#include "files/util.h"
#include "net/client.h"
#include "net/messages.h"

namespace {

const double RESEND_SECONDS = 0.5;

void node_list_free(ReliableMessage* node) {
  while (node) {
    ReliableMessage* next = node->next;
    free(node);
    node = next;
  }
}

void acknowledge(uint32_t sequence) {
  uint8_t ack[13];
  net_ack_build(ack, static_cast<uint32_t>(net_client.slot), net_client.connection_id, sequence);
  if (udp_send(net_client.socket, ack, sizeof ack, &net_client.server) < 0) net_send_error_print();
}

// Keeps a copy of an early arrival at its place in sequence order, once.
void early_insert(const uint8_t* datagram, int length, uint32_t sequence) {
  // Walks the pointers rather than the nodes, so inserting at the head needs no case of its own.
  ReliableMessage** link = &net_client.early;
  while (*link && (*link)->sequence < sequence) link = &(*link)->next;
  // The server repeats a message until it sees the acknowledgment, so the same early one can come
  // twice.
  if (*link && (*link)->sequence == sequence) return;
  ReliableMessage* node = static_cast<ReliableMessage*>(alloc_or_die(sizeof(ReliableMessage)));
  node->next_send = 0;
  node->sequence = sequence;
  node->length = length;
  memcpy(node->datagram, datagram, static_cast<size_t>(length));
  node->next = *link;
  *link = node;
  net_client.early_count++;
}

}  // namespace

void net_send_reliable(int kind, const void* payload, int length) {
  NetClient& c = net_client;
  if (c.socket == -1) {
    console_print("Not connected to server");
    return;
  }
  ReliableMessage* node = static_cast<ReliableMessage*>(alloc_or_die(sizeof(ReliableMessage)));
  // Zero makes the message due as soon as it is the head and the clock is past 0.
  node->next_send = 0;
  node->next = nullptr;
  // Taken after the socket check, so a refused message leaves no gap in the numbering.
  node->sequence = c.next_out_sequence++;
  node->length = net_reliable_build(node->datagram, static_cast<uint32_t>(c.slot), c.connection_id, node->sequence,
                                    kind, payload, length);
  if (c.outgoing_tail)
    c.outgoing_tail->next = node;
  else
    c.outgoing = node;
  c.outgoing_tail = node;
}

void net_reliable_resend() {
  NetClient& c = net_client;
  ReliableMessage* head = c.outgoing;
  double now = net_now();
  if (!head || !(head->next_send < now)) return;
  // Set before the send, so a failed send also waits: one tried at 10.0 is tried again at the
  // first call after 10.5.
  head->next_send = now + RESEND_SECONDS;
  if (udp_send(c.socket, head->datagram, head->length, &c.server) < 0) net_send_error_print();
}

void net_reliable_acknowledged(uint32_t sequence) {
  NetClient& c = net_client;
  ReliableMessage* head = c.outgoing;
  // Only the head is ever sent, so any other number is a late duplicate or stray.
  if (!head || head->sequence != sequence) return;
  c.outgoing = head->next;
  if (!c.outgoing) c.outgoing_tail = nullptr;
  free(head);
}

void net_reliable_received(const uint8_t* datagram, int length) {
  NetClient& c = net_client;
  uint32_t sequence = net_get_u32(datagram + 1);
  // Compared in 64 bits so the sum cannot wrap near the top of the range.
  if (static_cast<uint64_t>(sequence) > static_cast<uint64_t>(c.next_in_sequence) + NET_REORDER_AHEAD) return;
  // Old messages are acknowledged too: the earlier acknowledgment may have been lost, and the
  // server would go on repeating.
  acknowledge(sequence);
  if (sequence < c.next_in_sequence) return;
  if (sequence > c.next_in_sequence) {
    early_insert(datagram, length, sequence);
    return;
  }
  c.next_in_sequence++;
  net_handle_message(datagram, length);
  // Delivers the run that is now complete: with 6, 7 and 9 held, the arrival of 5 releases 6 and 7
  // and leaves 9 waiting.
  while (c.early && c.early->sequence <= c.next_in_sequence) {
    ReliableMessage* node = c.early;
    // Unlinked before it is handled, so the handler meets a consistent list.
    c.early = node->next;
    c.early_count--;
    c.next_in_sequence++;
    net_handle_message(node->datagram, node->length);
    free(node);
  }
}

int net_reliable_pending(uint32_t sequence) {
  for (ReliableMessage* node = net_client.outgoing; node; node = node->next) {
    if (node->sequence == sequence) return 1;
    if (node->sequence > sequence) return 0;
  }
  return 0;
}

void net_reliable_free() {
  NetClient& c = net_client;
  node_list_free(c.outgoing);
  node_list_free(c.early);
  c.outgoing = c.outgoing_tail = c.early = nullptr;
  c.early_count = 0;
  c.next_out_sequence = 0;
  c.next_in_sequence = 0;
}
