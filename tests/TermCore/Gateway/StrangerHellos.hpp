#pragma once
// Whole first messages of strangers, as anyone who knows a machine's public key can make:
// each a handshake's first message from an unpaired key with a fresh ephemeral key,
// length-prefixed as a TCP pipe carries it, its hello padded to make it `size` bytes long
// (the prefix not counted) when it would be shorter. Made up
// front on several threads, so that a flood sends them at its full rate.

#include "RemoteCore/LinkFlavor.hpp"
#include "RemoteCore/NoiseIK.hpp"
#include "RemoteCore/RemoteHello.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace strangerHellos {

inline std::vector<std::string> make(const std::string& responderPublic, std::size_t count, std::size_t size = 0) {
    std::vector<std::string> made(count);
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency() / 2, 1, 8);
    std::vector<std::thread> makers;
    for (std::size_t t = 0; t < threads; ++t)
        makers.emplace_back([&, t] {
            const Crypto::X25519Key own = Crypto::X25519Key::generate();
            for (std::size_t i = t; i < count; i += threads) {
                const auto first = [&](const std::string& name) {
                    Remote::NoiseIK noise(Remote::NoiseIK::Role::initiator, own, responderPublic,
                                          Remote::LinkFlavor::main.prologue);
                    return noise.writeMessage1(Remote::RemoteHello::make(name).encoded().value_or("{}"));
                };
                const std::string name = "stranger " + std::to_string(i);
                std::string message = first(name);
                if (message.size() < size) message = first(name + std::string(size - message.size(), 'x'));
                std::string framed(4, '\0');
                for (int b = 0; b < 4; ++b) framed[b] = static_cast<char>((message.size() >> (24 - 8 * b)) & 0xff);
                made[i] = framed + message;
            }
        });
    for (std::thread& maker : makers) maker.join();
    return made;
}

}  // namespace strangerHellos
