// Mutexes over POSIX threads.
#pragma once

struct ZentMutex;
ZentMutex* zent_mutex_create();
// A mutex that admits its holder again (the window lock needs this).
ZentMutex* zent_mutex_create_recursive();
void zent_mutex_close(ZentMutex* mutex);
int zent_mutex_lock(ZentMutex* mutex);
void zent_mutex_unlock(ZentMutex* mutex);
