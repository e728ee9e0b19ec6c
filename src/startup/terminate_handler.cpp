// The stub's terminate handler. The runtime's default handler prints the
// demangled type of an escaped exception, which links the whole demangler and
// stdio (about 50 KB) into the program; a GUI program has nowhere to print it,
// so here an escaped exception simply aborts. Defining the default handler in
// the program keeps the runtime's own (and the demangler) out of the link.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
