/*
 * Wraps heap-allocated pthread mutexes behind an opaque pointer: either create call gives a ready,
 * unlocked mutex or null, lock and unlock work on it, and close destroys and frees it, which must
 * come after the last unlock.
 */
#include "platform/mutex.h"

#include <pthread.h>

#include <cstdlib>

struct ZentMutex {
  pthread_mutex_t mutex;
};

ZentMutex* zent_mutex_create() {
  ZentMutex* mutex = static_cast<ZentMutex*>(malloc(sizeof(ZentMutex)));
  if (!mutex) return nullptr;
  if (pthread_mutex_init(&mutex->mutex, nullptr) != 0) {
    free(mutex);
    return nullptr;
  }
  return mutex;
}

ZentMutex* zent_mutex_create_recursive() {
  ZentMutex* mutex = static_cast<ZentMutex*>(malloc(sizeof(ZentMutex)));
  if (!mutex) return nullptr;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  int failed = pthread_mutex_init(&mutex->mutex, &attributes);
  // The mutex does not depend on the attributes once initialised, so they can go whether or not
  // the init succeeded.
  pthread_mutexattr_destroy(&attributes);
  if (failed) {
    free(mutex);
    return nullptr;
  }
  return mutex;
}

void zent_mutex_close(ZentMutex* mutex) {
  if (!mutex) return;
  pthread_mutex_destroy(&mutex->mutex);
  free(mutex);
}

int zent_mutex_lock(ZentMutex* mutex) { return pthread_mutex_lock(&mutex->mutex) == 0 ? 1 : 0; }

void zent_mutex_unlock(ZentMutex* mutex) { pthread_mutex_unlock(&mutex->mutex); }
