// The library that owns the test programs' shared precompiled header; it has no code.
