// A bench for one device as a value, without the machine: a clock and an event list
// to hand it as its neighbours' (the machine's) time and scheduling.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace devtest {

struct Clock {
    uint64_t t = 0;
    std::multimap<uint64_t, std::function<void()>> events; // in time order, then as scheduled

    std::function<uint64_t()> now() {
        return [this] { return t; };
    }
    std::function<void(uint64_t, std::function<void()>)> schedule() {
        return [this](uint64_t at, std::function<void()> step) { events.emplace(at, std::move(step)); };
    }
    // Runs every event due within the next NS, in order, and ends NS later.
    void run_for(uint64_t ns) {
        uint64_t end = t + ns;
        while (!events.empty() && events.begin()->first <= end) {
            auto it = events.begin();
            t = it->first;
            auto step = std::move(it->second);
            events.erase(it);
            step();
        }
        t = end;
    }
};

} // namespace devtest
