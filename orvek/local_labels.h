// Local labels: takes the ordinary labels and the PROC and ENDP lines of
// the source as they come, and gives the name a local label is kept under.
// Two kinds are local: ASxxxx '1$' ... '65535$', whose scope is the stretch
// between two ordinary labels, and 'name@@', whose scope is the procedure
// (PROC ... ENDP) it stands in. A local name is kept as 'SCOPE:NAME' (a
// colon never stands in a name otherwise), so the symbol list shows its
// scope; every other name is kept as written. The state is rebuilt line by
// line in every pass, so both passes scope alike.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace orvek {

class LocalLabels {
public:
    void startPass() {
        stretchSize_ = 0;
        procedures_.clear();
    }

    // '1$' (digits and a dollar) or 'name@@'.
    static bool isLocal(std::string_view name) {
        if (name.size() > 2 && name.compare(name.size() - 2, 2, "@@") == 0) return true;
        if (name.size() < 2 || name.back() != '$') return false;
        for (std::size_t i = 0; i + 1 < name.size(); i++)
            if (name[i] < '0' || name[i] > '9') return false;
        return true;
    }

    // An ordinary label begins a new stretch for the '1$' labels.
    // Labels keep 32 characters, so the name fits in place: this is done
    // for almost every label of a program.
    void ordinaryLabel(std::string_view name) {
        stretchSize_ = std::min(name.size(), sizeof stretch_);
        std::memcpy(stretch_, name.data(), stretchSize_);
    }
    void enterProcedure(std::string_view name) { procedures_.emplace_back(name); }
    // False when no procedure is open.
    bool leaveProcedure() {
        if (procedures_.empty()) return false;
        procedures_.pop_back();
        return true;
    }

    // The name a label or a reference is kept under; `kept` holds the
    // text of a local one.
    std::string_view scoped(std::string_view name, std::string &kept) const {
        if (!isLocal(name)) return name;
        const bool procedureLocal = name.back() == '@';
        kept.assign(procedureLocal ? (procedures_.empty() ? std::string_view() : procedures_.back())
                                   : std::string_view(stretch_, stretchSize_));
        kept += ':';
        kept += name;
        return kept;
    }

private:
    char stretch_[32];
    std::size_t stretchSize_ = 0;
    std::vector<std::string> procedures_;
};

}  // namespace orvek
