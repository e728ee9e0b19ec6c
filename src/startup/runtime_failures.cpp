// How the stub's runtime fails. The stub's own code is built without
// exceptions, and these definitions keep the C++ runtime's exception code out
// of the program too: the library's throw helpers (reached only on a broken
// precondition such as a string longer than memory), the allocation
// functions (which would throw std::bad_alloc) and the terminate handler
// (whose default prints a demangled type name through stdio) all end the
// process at once. Without them the link pulls in the unwinder, the
// exception classes and a second string implementation, about 100 KB.
#include <cstdlib>
#include <new>

namespace {

[[noreturn]] void RuntimeFailure() { std::abort(); }

void* Allocate(std::size_t size) {
  // malloc(0) may return null; operator new must not.
  if (void* block = std::malloc(size != 0 ? size : 1)) return block;
  RuntimeFailure();
}

}  // namespace

namespace __gnu_cxx {
void __verbose_terminate_handler();
void __verbose_terminate_handler() { RuntimeFailure(); }
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception() { RuntimeFailure(); }
void __throw_bad_alloc() { RuntimeFailure(); }
void __throw_bad_array_new_length() { RuntimeFailure(); }
void __throw_bad_cast() { RuntimeFailure(); }
void __throw_bad_typeid() { RuntimeFailure(); }
void __throw_logic_error(const char*) { RuntimeFailure(); }
void __throw_domain_error(const char*) { RuntimeFailure(); }
void __throw_invalid_argument(const char*) { RuntimeFailure(); }
void __throw_length_error(const char*) { RuntimeFailure(); }
void __throw_out_of_range(const char*) { RuntimeFailure(); }
void __throw_out_of_range_fmt(const char*, ...) { RuntimeFailure(); }
void __throw_runtime_error(const char*) { RuntimeFailure(); }
void __throw_range_error(const char*) { RuntimeFailure(); }
void __throw_overflow_error(const char*) { RuntimeFailure(); }
void __throw_underflow_error(const char*) { RuntimeFailure(); }
void __throw_ios_failure(const char*) { RuntimeFailure(); }
void __throw_ios_failure(const char*, int) { RuntimeFailure(); }
void __throw_system_error(int) { RuntimeFailure(); }
void __throw_future_error(int) { RuntimeFailure(); }
void __throw_bad_function_call() { RuntimeFailure(); }
}  // namespace std

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size != 0 ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
