// The network client's options, which only the command line sets
// (app/options.h reads them).
#pragma once

// What the command line hands the network client. The password is a secret:
// it is kept here for the client alone, never logged, shown or saved.
struct NetOptions {
  const char* server_address = nullptr;  // "--connect", without a "velmora:" prefix
  const char* password = nullptr;        // "--password"
  float fake_lag = 0.0f;                 // "--fake-lag": seconds, 0..1
  int fake_loss = 0;                     // "--fake-loss": per cent, 0..100
};

inline NetOptions net_options;
