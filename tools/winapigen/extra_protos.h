/* Prototypes for kernel32 exports that the MinGW-w64 headers provide only as
   macros or compiler intrinsics. They are checked against the import
   library's stdcall byte counts like every other prototype. */
#undef RtlMoveMemory
#undef RtlZeroMemory
#undef RtlFillMemory
VOID WINAPI RtlMoveMemory(PVOID Destination, const VOID *Source, SIZE_T Length);
VOID WINAPI RtlZeroMemory(PVOID Destination, SIZE_T Length);
VOID WINAPI RtlFillMemory(PVOID Destination, SIZE_T Length, BYTE Fill);
