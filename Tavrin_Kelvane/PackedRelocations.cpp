// The program's relative relocations are packed (DT_RELR: a few kilobytes the loader reads at
// start instead of 600 KB of entries). The loader applies them only to a program that needs
// the C library's GLIBC_ABI_DT_RELR version; the linker this build uses does not add that need
// itself, so this reference to the version's symbol adds it.

extern "C" const char tavrinPackedRelocations;
__asm__(".symver tavrinPackedRelocations, GLIBC_ABI_DT_RELR@GLIBC_ABI_DT_RELR");
[[gnu::used]] static const void* const packedRelocations = &tavrinPackedRelocations;
