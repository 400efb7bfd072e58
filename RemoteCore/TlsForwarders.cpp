// OpenSSL's functions under their own names for the code that calls them directly (Asio's
// TLS stream, the pipe itself), each forwarding to the same function of the table bound from
// libssl.so.3 (TlsFunctions). A program thus has no need of libssl or libcrypto at its start.
//
// Each definition takes its result and parameter types from OpenSSL's declaration of the same
// function, and a definition whose number of parameters is wrong does not compile. They are
// hidden: a program never exports them, so they never stand in for the library's calls to
// itself. A program that links OpenSSL as well (tests serving HTTPS) has its own calls of
// these names come here too, to the same library.
//
// The pipe loads the table before it sets up TLS and closes with the error where it cannot;
// the TLS code calling these runs only after that, so here the table is there.

#include "RemoteCore/TlsFunctions.hpp"

#include <cstddef>
#include <tuple>

namespace {

template <class Function> struct Signature;
template <class Result, class... Parameters> struct Signature<Result(Parameters...)> {
    using Returns = Result;
    template <std::size_t index> using Parameter = std::tuple_element_t<index, std::tuple<Parameters...>>;
};

}  // namespace

#define TAVRIN_TLS_PARAMETER(name, index) Signature<decltype(::name)>::Parameter<index> p##index
#define TAVRIN_TLS_PARAMETERS_0(name)
#define TAVRIN_TLS_PARAMETERS_1(name) TAVRIN_TLS_PARAMETER(name, 0)
#define TAVRIN_TLS_PARAMETERS_2(name) TAVRIN_TLS_PARAMETERS_1(name), TAVRIN_TLS_PARAMETER(name, 1)
#define TAVRIN_TLS_PARAMETERS_3(name) TAVRIN_TLS_PARAMETERS_2(name), TAVRIN_TLS_PARAMETER(name, 2)
#define TAVRIN_TLS_PARAMETERS_4(name) TAVRIN_TLS_PARAMETERS_3(name), TAVRIN_TLS_PARAMETER(name, 3)
#define TAVRIN_TLS_ARGUMENTS_0
#define TAVRIN_TLS_ARGUMENTS_1 p0
#define TAVRIN_TLS_ARGUMENTS_2 TAVRIN_TLS_ARGUMENTS_1, p1
#define TAVRIN_TLS_ARGUMENTS_3 TAVRIN_TLS_ARGUMENTS_2, p2
#define TAVRIN_TLS_ARGUMENTS_4 TAVRIN_TLS_ARGUMENTS_3, p3

#define TAVRIN_TLS_FORWARD(name, parameters)                                                          \
    extern "C" __attribute__((visibility("hidden"))) Signature<decltype(::name)>::Returns name(       \
        TAVRIN_TLS_PARAMETERS_##parameters(name)) {                                                   \
        return Remote::tlsFunctions().name(TAVRIN_TLS_ARGUMENTS_##parameters);                        \
    }

TAVRIN_TLS_FUNCTIONS(TAVRIN_TLS_FORWARD)
