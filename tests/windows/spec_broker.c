/* spec_broker PROVIDER.DLL [COUNT]
 *
 * A broker as a broker's developer writes one from the provider's interface
 * alone, with nothing of this project's code: it loads the provider, finds its
 * exports by ordinal, calls them and takes the confirmations through a
 * callback, all in the Windows API's calling convention (__stdcall on 32-bit
 * Windows). It asks for the provider's information block, sends COUNT (2000)
 * ORV_GET_SUPPORTED_LANGUAGES requests, each with its own correlator, and waits
 * for their confirmations. Every block is written and read here byte by byte,
 * as the interface lays it out.
 *
 * On 32-bit Windows every export is called through a thunk that compares the
 * stack pointer before and after the call (spec_broker_call_i686.S): an export
 * that does not pop its argument leaves it 4 bytes off, which is reported and
 * fails the run. A callback the provider called in another convention would
 * crash the provider's thread at its first confirmation: every confirmation
 * coming back through a __stdcall callback shows the other direction.
 *
 * Prints one line of figures and exits 0 when every request was accepted,
 * every confirmation came once with return code 0 and the language "en|US",
 * and the stack was the same after every call; 1 otherwise, 2 for bad usage.
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define HEADER_LEN 44
#define SUBFUNC_LEN 16
#define REQUEST_LEN (HEADER_LEN + SUBFUNC_LEN)
#define SUBSYSTEM_REQUIRED 0xFFFFu
#define GET_SUPPORTED_LANGUAGES 4u
#define RESERVED_MARK 0x5A5A0000u
#define MAX_COUNT 100000

typedef int32_t(WINAPI* BrokerCallback)(void* block);
typedef uint32_t(WINAPI* BlockFn)(void* block);
typedef void*(WINAPI* InfoFn)(void);
typedef uint32_t(WINAPI* RegisterFn)(BrokerCallback fn);

static BlockFn g_delete;
static volatile LONG g_confirmations;
static volatile LONG g_wrong;
static volatile LONG g_kept;
static unsigned char g_seen[MAX_COUNT + 1];
static void* g_keptBlocks[MAX_COUNT / 100 + 1];
static uint32_t g_count;
static long g_calls;
static long g_drifts;

static uint32_t Get32(const unsigned char* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t Get16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }
static void Put32(unsigned char* p, uint32_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
  p[2] = (unsigned char)(v >> 16);
  p[3] = (unsigned char)(v >> 24);
}
static void Put16(unsigned char* p, uint16_t v) {
  p[0] = (unsigned char)v;
  p[1] = (unsigned char)(v >> 8);
}

#if defined(__i386__)
/* spec_broker_call_i686.S: calls fn with one argument (or none when pushArg
 * is 0) and stores the stack pointer after the call minus the one before (0
 * when the callee popped its argument); the caller's stack is put back either
 * way. */
uint32_t spec_broker_call(void* fn, int32_t pushArg, void* arg, int32_t* drift);

static void Drift(const char* what, int32_t drift) {
  ++g_calls;
  if (drift != 0) {
    ++g_drifts;
    if (g_drifts <= 5) fprintf(stderr, "spec_broker: %s left the stack %ld bytes off\n", what, (long)drift);
  }
}
static uint32_t Call1(const char* what, void* fn, void* arg) {
  int32_t drift = 0;
  uint32_t r = spec_broker_call(fn, 1, arg, &drift);
  Drift(what, drift);
  return r;
}
static void* Call0(const char* what, void* fn) {
  int32_t drift = 0;
  uint32_t r = spec_broker_call(fn, 0, NULL, &drift);
  Drift(what, drift);
  return (void*)(uintptr_t)r;
}
#else
static uint32_t Call1(const char* what, void* fn, void* arg) {
  (void)what;
  ++g_calls;
  return ((BlockFn)fn)(arg);
}
static void* Call0(const char* what, void* fn) {
  (void)what;
  ++g_calls;
  return ((InfoFn)fn)();
}
#endif

/* The confirmation of request n (correlator n): return code 0, the language
 * list with one language, "en|US", as a counted string. Every hundredth is
 * kept, and given back through orv_DeleteReceive later. */
static int32_t WINAPI OnConfirmation(void* block) {
  const unsigned char* b = (const unsigned char*)block;
  const uint32_t overall = Get32(b);
  const uint32_t headerLen = Get32(b + 8);
  const uint32_t correlator = Get32(b + 28);
  const unsigned char* sub = b + headerLen;
  static const uint16_t kLanguage[] = {'e', 'n', '|', 'U', 'S', 0};
  int right = overall >= HEADER_LEN && headerLen == HEADER_LEN && Get32(b + 16) == SUBSYSTEM_REQUIRED &&
              Get32(b + 24) == GET_SUPPORTED_LANGUAGES && Get32(b + 32) == 0 &&
              Get32(b + 40) == (RESERVED_MARK | correlator) && correlator >= 1 && correlator <= g_count &&
              overall == headerLen + 40 && Get32(sub) == 40 && Get32(sub + 16) == 0 && Get32(sub + 20) == 1 &&
              Get32(sub + 24) == 6;
  for (int i = 0; right && i < 6; ++i) right = Get16(sub + 28 + 2 * i) == kLanguage[i];
  if (!right || g_seen[correlator]) {
    if (InterlockedIncrement(&g_wrong) <= 5)
      fprintf(stderr, "spec_broker: a wrong or repeated confirmation (correlator %lu, return code %lu)\n",
              (unsigned long)correlator, (unsigned long)Get32(b + 32));
    return 0;
  }
  g_seen[correlator] = 1;
  InterlockedIncrement(&g_confirmations);
  if (correlator % 100 == 0) {
    g_keptBlocks[InterlockedIncrement(&g_kept) - 1] = block;
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: spec_broker PROVIDER.DLL [COUNT]\n");
    return 2;
  }
  g_count = argc == 3 ? (uint32_t)strtoul(argv[2], NULL, 10) : 2000;
  if (g_count < 1 || g_count > MAX_COUNT) {
    fprintf(stderr, "spec_broker: COUNT is 1 to %d\n", MAX_COUNT);
    return 2;
  }
  HMODULE provider = LoadLibraryA(argv[1]);
  if (!provider) {
    fprintf(stderr, "spec_broker: %s does not load (error %lu)\n", argv[1], (unsigned long)GetLastError());
    return 1;
  }
  void* deleteReceive = (void*)GetProcAddress(provider, MAKEINTRESOURCEA(1));
  void* receive = (void*)GetProcAddress(provider, MAKEINTRESOURCEA(2));
  void* info = (void*)GetProcAddress(provider, MAKEINTRESOURCEA(3));
  if (!deleteReceive || !receive || !info) {
    fprintf(stderr, "spec_broker: the provider lacks an export at ordinal 1, 2 or 3\n");
    return 1;
  }
  g_delete = (BlockFn)deleteReceive;

  /* The information block, returned through orv_DeleteReceive. */
  unsigned char* infoBlock = (unsigned char*)Call0("orv_GetSubSystemInfo", info);
  if (!infoBlock || Get32(infoBlock) < 216 || Get32(infoBlock + 112) != 5) {
    fprintf(stderr, "spec_broker: no information block of five subsystems\n");
    return 1;
  }
  if (Call1("orv_DeleteReceive", deleteReceive, infoBlock) != 0) {
    fprintf(stderr, "spec_broker: orv_DeleteReceive of the information block failed\n");
    return 1;
  }

  /* The callback as a 32-bit reference: its address on 32-bit Windows; on
   * 64-bit Windows the reference the provider's ordinal 4 gives for it. */
  uint32_t callbackRef;
#if defined(__i386__)
  callbackRef = (uint32_t)(uintptr_t)&OnConfirmation;
#else
  RegisterFn registerCallback = (RegisterFn)(void*)GetProcAddress(provider, MAKEINTRESOURCEA(4));
  if (!registerCallback) {
    fprintf(stderr, "spec_broker: a 64-bit provider without orv_RegisterCallback (ordinal 4)\n");
    return 1;
  }
  callbackRef = registerCallback(&OnConfirmation);
#endif

  unsigned long notPosted = 0;
  for (uint32_t n = 1; n <= g_count; ++n) {
    unsigned char request[REQUEST_LEN];
    memset(request, 0, sizeof request);
    Put32(request + 0, REQUEST_LEN);  /* overallLen */
    Put16(request + 4, 1);            /* block version 1.0 */
    Put32(request + 8, HEADER_LEN);   /* headerLen */
    Put32(request + 16, SUBSYSTEM_REQUIRED);
    Put16(request + 20, 1);           /* subsystem version 1.0 */
    Put32(request + 24, GET_SUPPORTED_LANGUAGES);
    Put32(request + 28, n);           /* correlatorID */
    Put32(request + 36, callbackRef); /* callBack */
    Put32(request + 40, RESERVED_MARK | n);
    Put32(request + 44, SUBFUNC_LEN); /* subFuncLen */
    Put16(request + 48, 1);           /* subfunction block version 1.0 */
    for (int tries = 0;; ++tries) {
      const uint32_t r = Call1("orv_Receive", receive, request);
      if (r == 0) break;
      /* 2: not posted yet (the provider's thread has no queue); the broker tries again. */
      if (r != 2 || tries == 500) {
        fprintf(stderr, "spec_broker: orv_Receive of request %lu answered %lu\n", (unsigned long)n, (unsigned long)r);
        return 1;
      }
      ++notPosted;
      Sleep(10);
    }
  }

  const DWORD start = GetTickCount();
  while ((uint32_t)g_confirmations + (uint32_t)g_wrong < g_count && GetTickCount() - start < 60000) Sleep(10);

  for (LONG i = 0; i < g_kept; ++i) {
    if (Call1("orv_DeleteReceive", deleteReceive, g_keptBlocks[i]) != 0) {
      fprintf(stderr, "spec_broker: orv_DeleteReceive of a kept confirmation failed\n");
      return 1;
    }
  }
  printf("%lu requests, %ld confirmations (%ld kept and returned), %ld wrong, %lu not posted at first; "
         "%ld calls, %ld left the stack off\n",
         (unsigned long)g_count, (long)g_confirmations, (long)g_kept, (long)g_wrong, notPosted, g_calls, g_drifts);
  fflush(stdout);
  FreeLibrary(provider);
  return (uint32_t)g_confirmations == g_count && g_wrong == 0 && g_drifts == 0 ? 0 : 1;
}
