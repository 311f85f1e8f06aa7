#pragma once
// Loops over samples that are also built for AVX2 on x86-64, picked when the program is loaded,
// where vectors of four doubles fill a register: a function marked VECTOR_CLONES is built once for
// each instruction set, and what it inlines takes the set of its copy. The thread-sanitiser build
// leaves them out: the loader calls the picker before that sanitiser's runtime is up, and the
// instrumented picker crashes. GCC names that build with a macro, clang with a feature.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VECTOR_CLONES_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_THREAD__) && !defined(VECTOR_CLONES_THREAD_SANITIZER)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VECTOR_CLONES
#endif

// A function marked WIDE_VECTORS is built for processors with vectors of eight doubles (AVX-512)
// and may run only where WideVectorsRun() says the processor has them; one marked FUSED_VECTORS,
// for processors with vectors of four and fused multiply-adds (AVX2 and FMA), only where
// FusedVectorsRun() says so. Both sets include fused multiply-adds.
#if defined(__x86_64__)
#define WIDE_VECTORS __attribute__((target("arch=x86-64-v4")))
#define FUSED_VECTORS __attribute__((target("avx2,fma")))
inline bool WideVectorsRun()
{
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
}
inline bool FusedVectorsRun()
{
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#else
#define WIDE_VECTORS
#define FUSED_VECTORS
inline bool WideVectorsRun()
{
  return false;
}
inline bool FusedVectorsRun()
{
  return false;
}
#endif

// Placed in the body of an `if`, keeps the `if` a branch: compilers may turn a short conditional
// assignment into a selection, which makes whatever follows wait on the compare. Where the
// condition is rarely true (or long the same) and the value is a chain that each step extends, a
// predicted branch costs nothing and the chain does not also wait on a compare at every step.
[[gnu::always_inline]] inline void KeepBranch()
{
  __asm__ volatile("");
}
