#include "common/engine_settings.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace kestrine {
namespace {

template <typename Int>
Int ParseDecimal(std::string_view text) noexcept {
    // from_chars takes no "+", the stored texts may carry one.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0;
    }
    Int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return 0;
    return value;
}

}  // namespace

namespace detail {

// What all copies of one EngineSettings share; every member is used under `mutex`.
struct EngineStoreState {
    using Clock = std::chrono::steady_clock;

    // A write the store refused while busy. Writes of one value fold into one: a
    // text or number to set, then amounts to add to it.
    struct Kept {
        std::string keyPath;
        std::string name;
        bool createKey = false;
        std::optional<StoredValue> set;
        std::int64_t dwordDelta = 0;
        std::int64_t textDelta = 0;
        bool textSum = false;  // the value is a decimal text that amounts are added to
    };
    // The values last read of one key; `complete` once all of them were read at once,
    // so that a name not among them is known to be absent.
    struct KeyValues {
        bool complete = false;
        bool wholeKeyFailed = false;
        std::map<std::string, std::optional<StoredValue>> values;
    };

    explicit EngineStoreState(std::filesystem::path file) : store(std::move(file)) {}

    std::mutex mutex;
    RegistryStore store;
    std::chrono::milliseconds bound{5000};
    Clock::time_point quietUntil{};
    std::map<std::string, KeyValues> lastRead;
    std::vector<Kept> kept;
    std::uint64_t unanswered = 0;
    bool writesStopped = false;
    std::set<StoreError::Kind> told;
    std::function<void(const std::string&)> onDamage;
    // Damage found under the lock, told once the lock is released, so that the report
    // may read the store itself.
    std::string damageToTell;
    // Why the store counts as damaged; empty while it does not.
    std::string damage;
};

}  // namespace detail

namespace {

using State = detail::EngineStoreState;

std::string Folded(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::int32_t DwordOrZero(const std::optional<StoredValue>& value) {
    return value && value->type == kRegDword ? value->dword.value_or(0) : 0;
}

// What a kept write makes of the value it finds.
std::optional<StoredValue> Applied(const State::Kept& kept, std::optional<StoredValue> value) {
    if (kept.set) value = kept.set;
    if (kept.dwordDelta != 0) {
        auto sum = static_cast<std::uint32_t>(DwordOrZero(value)) +
                   static_cast<std::uint32_t>(kept.dwordDelta);
        value = RegistryStore::Dword(static_cast<std::int32_t>(sum));
    }
    if (kept.textSum) {
        std::int64_t total =
            value && value->type == kRegSz ? ParseInt64Text(value->text) : std::int64_t{0};
        std::int64_t sum = 0;
        if (__builtin_add_overflow(total, kept.textDelta, &sum)) {
            sum = kept.textDelta > 0 ? std::numeric_limits<std::int64_t>::max()
                                     : std::numeric_limits<std::int64_t>::min();
        }
        value = RegistryStore::String(Int64Text(sum));
    }
    return value;
}

bool SameValue(const State::Kept& kept, std::string_view keyPath, std::string_view name) {
    return Folded(kept.keyPath) == Folded(keyPath) && Folded(kept.name) == Folded(name);
}

std::chrono::milliseconds WaitNow(const State& state) {
    return State::Clock::now() < state.quietUntil ? std::chrono::milliseconds(0) : state.bound;
}

// Says once per kind of failure what went wrong; damage and unreadable files also
// stop all writing.
void Failed(State& state, const StoreError& error) {
    StoreError::Kind kind = error.kind();
    if (kind == StoreError::Kind::Busy) {
        state.quietUntil = State::Clock::now() + EngineSettings::kQuietAfterBusy;
        return;
    }
    bool stop = kind == StoreError::Kind::Damaged || kind == StoreError::Kind::Unreadable;
    if (stop) {
        state.writesStopped = true;
        state.kept.clear();
    }
    if (!state.told.insert(kind).second) return;
    std::fprintf(stderr, "kestrine: %s%s\n", error.what(),
                 stop ? "; it is read as far as it can be, but not written until the next start"
                      : "; the defaults are used");
    if (kind == StoreError::Kind::Damaged) state.damage = state.damageToTell = error.what();
}

// Runs one kept write; the value it left, or the StoreError it raised.
std::optional<StoredValue> Run(State& state, const State::Kept& kept, bool& written) {
    std::optional<StoredValue> result;
    state.store.SetBusyTimeout(WaitNow(state));
    written = state.store.UpdateValue(
        kept.keyPath, kept.name,
        [&](const std::optional<StoredValue>& current) {
            result = Applied(kept, current);
            return result;
        },
        kept.createKey);
    return result;
}

void Remember(State& state, const std::string& keyPath, std::string_view name,
              const std::optional<StoredValue>& value) {
    state.lastRead[Folded(keyPath)].values[Folded(name)] = value;
}

// Writes what was kept, oldest first, until the store refuses; true when none is left.
bool WriteKept(State& state) {
    while (!state.kept.empty() && !state.writesStopped) {
        State::Kept& next = state.kept.front();
        try {
            bool written = false;
            std::optional<StoredValue> left = Run(state, next, written);
            if (written) Remember(state, next.keyPath, next.name, left);
        } catch (const StoreError& error) {
            Failed(state, error);
            if (error.kind() == StoreError::Kind::Busy) return false;
        }
        // Written, lost with its key, or refused for good as any write would be.
        if (!state.kept.empty()) state.kept.erase(state.kept.begin());
    }
    return state.kept.empty();
}

// Writes `change` now, or keeps it while the store is busy or older writes wait.
void Change(State& state, State::Kept change) {
    if (state.writesStopped) return;
    if (!state.kept.empty()) WriteKept(state);
    if (state.writesStopped) return;
    if (state.kept.empty()) {
        try {
            bool written = false;
            std::optional<StoredValue> left = Run(state, change, written);
            if (written) Remember(state, change.keyPath, change.name, left);
            return;
        } catch (const StoreError& error) {
            Failed(state, error);
            if (error.kind() != StoreError::Kind::Busy) return;
        }
    }
    for (State::Kept& kept : state.kept) {
        if (!SameValue(kept, change.keyPath, change.name)) continue;
        if (change.set) {
            kept.set = change.set;
            kept.dwordDelta = 0;
            kept.textDelta = 0;
        }
        kept.dwordDelta += change.dwordDelta;
        kept.textDelta += change.textDelta;
        kept.textSum = kept.textSum || change.textSum;
        return;
    }
    state.kept.push_back(std::move(change));
}

State::Kept NewChange(const std::string& keyPath, std::string_view name, bool createKey) {
    State::Kept change;
    change.keyPath = keyPath;
    change.name = std::string(name);
    change.createKey = createKey;
    return change;
}

// Reads one value of the store, folds in the kept writes, and remembers it.
std::optional<StoredValue> ReadNow(State& state, State::KeyValues& known,
                                   const std::string& keyPath, std::string_view name) {
    state.store.SetBusyTimeout(WaitNow(state));
    if (known.complete || known.wholeKeyFailed) {
        std::optional<StoredValue> value = state.store.QueryValue(keyPath, name);
        known.values[Folded(name)] = value;
        return value;
    }
    // The first read takes in the whole key, so that later busy reads have a value
    // to give for every name.
    std::optional<std::vector<NamedValue>> all;
    try {
        all = state.store.QueryValues(keyPath);
    } catch (const StoreError& error) {
        if (error.kind() == StoreError::Kind::Busy) throw;
        // A damaged page somewhere in the key: each value on its own from now on.
        Failed(state, error);
        known.wholeKeyFailed = true;
        return ReadNow(state, known, keyPath, name);
    }
    known.values.clear();
    if (all) {
        for (NamedValue& v : *all) known.values[Folded(v.name)] = std::move(v.value);
    }
    known.complete = true;
    auto found = known.values.find(Folded(name));
    return found == known.values.end() ? std::nullopt : found->second;
}

std::optional<StoredValue> Look(State& state, const std::string& keyPath, std::string_view name) {
    if (!state.kept.empty()) WriteKept(state);
    State::KeyValues& known = state.lastRead[Folded(keyPath)];
    std::optional<StoredValue> value;
    try {
        value = ReadNow(state, known, keyPath, name);
    } catch (const StoreError& error) {
        Failed(state, error);
        if (error.kind() != StoreError::Kind::Busy) return std::nullopt;
        auto found = known.values.find(Folded(name));
        if (found != known.values.end()) {
            value = found->second;
        } else if (!known.complete) {
            ++state.unanswered;
            return std::nullopt;
        }
    }
    // What this program wrote and the store has not taken yet is what it reads.
    for (const State::Kept& kept : state.kept) {
        if (SameValue(kept, keyPath, name)) value = Applied(kept, value);
    }
    return value;
}

// Runs `work` under the state's lock, then tells of damage it found.
template <typename Work>
auto Locked(State& state, Work work) {
    std::string damage;
    std::function<void(const std::string&)> report;
    struct Teller {
        std::string& damage;
        std::function<void(const std::string&)>& report;
        ~Teller() {
            if (!damage.empty() && report) report(damage);
        }
    } teller{damage, report};
    std::lock_guard<std::mutex> lock(state.mutex);
    struct Take {
        State& state;
        std::string& damage;
        std::function<void(const std::string&)>& report;
        ~Take() {
            damage = std::exchange(state.damageToTell, std::string());
            if (!damage.empty()) report = state.onDamage;
        }
    } take{state, damage, report};
    return work();
}

}  // namespace

EngineSettings::EngineSettings(std::filesystem::path storeFile, std::string keyPath,
                               KeyCreation creation)
    : state_(std::make_shared<State>(std::move(storeFile))),
      keyPath_(std::move(keyPath)),
      creation_(creation) {}

EngineSettings::EngineSettings(std::shared_ptr<detail::EngineStoreState> state, std::string keyPath,
                               KeyCreation creation)
    : state_(std::move(state)), keyPath_(std::move(keyPath)), creation_(creation) {}

EngineSettings EngineSettings::AtKey(std::string keyPath, KeyCreation creation) const {
    return EngineSettings(state_, std::move(keyPath), creation);
}

RegistryStore::ConnectionHold EngineSettings::HoldConnection() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->store.HoldConnection();
}

const RegistryStore& EngineSettings::store() const {
    return state_->store;
}

std::optional<StoredValue> EngineSettings::Lookup(std::string_view name) const noexcept {
    try {
        return Locked(*state_, [&] { return Look(*state_, keyPath_, name); });
    } catch (...) {
        return std::nullopt;
    }
}

std::string EngineSettings::ReadString(std::string_view name,
                                       std::string_view defaultValue) const noexcept {
    try {
        std::optional<StoredValue> value = Lookup(name);
        if (!value) return std::string(defaultValue);
        return value->type == kRegSz ? value->text : std::string();
    } catch (...) {
        return std::string(defaultValue);
    }
}

std::int32_t EngineSettings::ReadInteger(std::string_view name,
                                         std::int32_t defaultValue) const noexcept {
    std::optional<StoredValue> value = Lookup(name);
    if (!value) return defaultValue;
    return DwordOrZero(value);
}

bool EngineSettings::ReadBool(std::string_view name, bool defaultValue) const noexcept {
    std::optional<StoredValue> value = Lookup(name);
    if (!value) return defaultValue;
    return (static_cast<std::uint32_t>(DwordOrZero(value)) & 0xFFu) != 0;
}

void EngineSettings::WriteString(std::string_view name, std::string_view text) const noexcept {
    try {
        State::Kept change = NewChange(keyPath_, name, creation_ == KeyCreation::OnWrite);
        change.set = RegistryStore::String(text);
        Locked(*state_, [&] { Change(*state_, std::move(change)); });
    } catch (...) {
    }
}

void EngineSettings::WriteInteger(std::string_view name, std::int32_t value) const noexcept {
    try {
        State::Kept change = NewChange(keyPath_, name, creation_ == KeyCreation::OnWrite);
        change.set = RegistryStore::Dword(value);
        Locked(*state_, [&] { Change(*state_, std::move(change)); });
    } catch (...) {
    }
}

void EngineSettings::AddToInteger(std::string_view name, std::int32_t delta) const noexcept {
    try {
        State::Kept change = NewChange(keyPath_, name, creation_ == KeyCreation::OnWrite);
        change.dwordDelta = delta;
        Locked(*state_, [&] { Change(*state_, std::move(change)); });
    } catch (...) {
    }
}

void EngineSettings::AddToNumberText(std::string_view name, std::int64_t delta) const noexcept {
    try {
        State::Kept change = NewChange(keyPath_, name, creation_ == KeyCreation::OnWrite);
        change.textDelta = delta;
        change.textSum = true;
        Locked(*state_, [&] { Change(*state_, std::move(change)); });
    } catch (...) {
    }
}

void EngineSettings::SetWaitBound(std::chrono::milliseconds bound) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->bound = bound;
}

bool EngineSettings::HasKeptValues() const noexcept {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->kept.empty();
}

bool EngineSettings::WriteKeptValues(std::chrono::milliseconds wait) const noexcept {
    try {
        return Locked(*state_, [&] {
            State& state = *state_;
            std::chrono::milliseconds bound = state.bound;
            state.bound = wait;
            state.quietUntil = {};
            bool done = WriteKept(state);
            state.bound = bound;
            return done;
        });
    } catch (...) {
        return false;
    }
}

std::uint64_t EngineSettings::UnansweredReads() const noexcept {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->unanswered;
}

bool EngineSettings::WritesStopped() const noexcept {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->writesStopped;
}

void EngineSettings::OnDamage(std::function<void(const std::string& reason)> report) {
    std::string found;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->onDamage = std::move(report);
        found = state_->damage;
        state_->damageToTell.clear();
    }
    std::function<void(const std::string&)> now;
    if (!found.empty()) {
        std::lock_guard<std::mutex> lock(state_->mutex);
        now = state_->onDamage;
    }
    if (now) now(found);
}

std::int32_t ParseInt32Text(std::string_view text) noexcept {
    return ParseDecimal<std::int32_t>(text);
}

std::int64_t ParseInt64Text(std::string_view text) noexcept {
    return ParseDecimal<std::int64_t>(text);
}

std::string Int64Text(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace kestrine
