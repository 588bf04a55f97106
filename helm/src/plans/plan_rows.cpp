// The plan's task rows as texts: their dates, their name lists, the checks
// before a store or an export, and the template files.
#include <cstdio>
#include <cstdlib>

#include "dbops/text/trims.h"
#include "ini/ini_store.h"
#include "plans/project_plan.h"
#include "win/gbk.h"

namespace helm {

namespace {

// Days since 1970-01-01 of a civil date, for whole-day differences that no
// clock change can shift.
long long civilDays(int y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // 1970-01-01 becomes year 1969, with era 4, yoe 369 and doy 306; doe is 135080, and 4 * 146097
    // + 135080 - 719468 gives 0.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// A template holds one task per section and one value per line: the line
// breaks of a cell become one blank each run.
std::string oneLine(const std::string& text) {
    // A run of breaks gives a single blank: "a\r\n\r\nb" becomes "a b".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            out += text[i];
            continue;
        }
        out += ' ';
        while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) ++i;
    }
    return out;
}

// The month must be 1 to 12, since it indexes the table. February has 29 days in 2000 and 2024,
// and 28 in 1900.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// The format may use one or two int fields; a second value it does not use is ignored. Text beyond
// 159 bytes is cut off.
std::string format(const char* fmt, int a, int b = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

std::string trimmed(const std::string& s) { return dbops::TrimWhiteSpace(s); }

}  // namespace

// Month and day are not padded, as in "2024-3-5"; ReadPlanDate reads this form back.
std::string PlanDateText(const win::DateTime& day) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d-%d-%d", day.year, day.month, day.day);
    return buf;
}

// The year is judged before the shape of the text: "abc" reads as year 0 and is BadYear, while
// "2024" without dashes is Invalid, as is "2024-2-30". The day is written only with Ok, so a
// caller may try a second text with the same variable.
PlanDate ReadPlanDate(std::string_view text, win::DateTime& day) {
    if (text.empty()) return PlanDate::Empty;
    const size_t first = text.find('-');
    const size_t last = text.rfind('-');
    const std::string s(text);
    const int year = std::atoi(s.substr(0, first).c_str());
    if (year < 1970 || year > 2038) return PlanDate::BadYear;
    if (first == std::string_view::npos || first == last) return PlanDate::Invalid;
    const int month = std::atoi(s.substr(first + 1, last - first - 1).c_str());
    const int d = std::atoi(s.substr(last + 1).c_str());
    if (month < 1 || month > 12 || d < 1 || d > daysInMonth(year, month)) return PlanDate::Invalid;
    day = win::DateTime{year, month, d, 0, 0, 0, 0};
    return PlanDate::Ok;
}

// Counts calendar days and ignores the time; the result is negative when to lies before from. From
// 2024-2-28 to 2024-3-1 it is 2.
int PlanDaysBetween(const win::DateTime& from, const win::DateTime& to) {
    return int(civilDays(to.year, to.month, to.day) - civilDays(from.year, from.month, from.day));
}

// Names come back trimmed. An empty name between separators is kept, one after the last separator
// is not: "A, ,B" gives "A", "" and "B", while "A,B," gives "A" and "B".
std::vector<std::string> SplitPlanNames(std::string_view text, char separator) {
    std::vector<std::string> out;
    std::string rest(text);
    for (size_t cut; (cut = rest.find(separator)) != std::string::npos;) {
        out.push_back(trimmed(rest.substr(0, cut)));
        rest = trimmed(rest.substr(cut + 1));
    }
    if (!rest.empty()) out.push_back(trimmed(rest));
    return out;
}

// Stops at the first refusal, whose message is the last one in shown. A true result can come with
// a message too, because a start date with a bad year is told without refusing the row.
bool CheckPlanRows(const std::vector<PlanRow>& rows, std::vector<PlanMessage>& shown) {
    auto refuse = [&shown](std::string text, PlanMessage::Kind kind = PlanMessage::Exclamation) {
        shown.push_back({std::move(text), kind});
        return false;
    };
    const int n = int(rows.size());
    for (int i = 0; i < n; ++i) {
        const std::string name = trimmed(rows[size_t(i)].name);
        // The round for the first row already checks the lengths of every row. The later rounds
        // find equal names, and names made of blanks only, which become empty once their own row
        // is compared trimmed.
        for (int j = i; j < n; ++j) {
            const PlanRow& r = rows[size_t(j)];
            if (win::gbkLength(trimmed(r.remarks)) > 300)
                return refuse(format("第%d行工作任务备注字段超过300个字符，无法保存！", j + 1), PlanMessage::Plain);
            if (win::gbkLength(trimmed(r.spec)) > 200)
                return refuse(format("第%d行工作任务专业字段超过200各字符，无法保存！", j + 1), PlanMessage::Plain);
            if (win::gbkLength(trimmed(r.leader)) > 1000)
                return refuse(format("第%d行工作任务负责人字段超过1000各字符，无法保存！", j + 1), PlanMessage::Plain);
            // The first row of the pair is compared trimmed, the later one as
            // it stands: a later row with a trailing blank is no duplicate.
            const std::string& other = j == i ? name : r.name;
            if (other.empty()) return refuse(format("第%d行的工作任务名不能为空!", j + 1));
            if (win::gbkLength(other) > 100) return refuse(format("第%d行的工作任务名过长, 不能超过50字!", j + 1));
            if (j > i && other == name) {
                char buf[400];
                std::snprintf(buf, sizeof buf, "第%d行和%d行有相同的工作内容 '%s'!", i + 1, j + 1, name.c_str());
                return refuse(buf);
            }
        }
    }
    // Dates are looked at only after all names have passed. A start date may be missing, an end
    // date may not; the two are compared only when the start is readable.
    for (int i = 0; i < n; ++i) {
        const PlanRow& r = rows[size_t(i)];
        win::DateTime start, end;
        PlanDate s = ReadPlanDate(r.start, start);
        if (s == PlanDate::BadYear) shown.push_back({kPlanYearMessage, PlanMessage::YearStop});
        if (r.end.empty()) return refuse(format("第%d行的日期不能为空!", i + 1));
        const PlanDate e = ReadPlanDate(r.end, end);
        if (e == PlanDate::BadYear) return refuse(kPlanYearMessage, PlanMessage::YearStop);
        if (e != PlanDate::Ok) return refuse(format("第%d行的日期不能为空!", i + 1));
        // The limit counts GBK bytes, two for a Chinese character, hence 1000 here and 500 in the
        // message.
        if (win::gbkLength(r.leader) > 1000) return refuse(format("第%d行的负责人过长，不能超过500个字!", i + 1));
        if (win::gbkLength(r.remarks) > 300) return refuse(format("第%d行的备注过长，不能超过150个字!", i + 1));
        if (s == PlanDate::Ok && start > end) return refuse(format("第%d行的开始时间比完成时间晚!", i + 1));
    }
    return true;
}

// ---- template files ----

bool WritePlanTemplate(const std::string& path, const std::vector<PlanRow>& rows, std::vector<PlanMessage>& shown) {
    CIniStore ini;
    ini.SetPath(path);
    bool stored = true;
    for (size_t i = 0; i < rows.size(); ++i) {
        const PlanRow& r = rows[i];
        // Sections are numbered from 1 without gaps; ReadPlanTemplate finds them by these numbers.
        const std::string section = format("Work%d", int(i + 1));
        ini.AddKeyName(section);
        // The results are gathered with &=, so one failed value does not stop the others, but the
        // file is then not written.
        stored &= ini.SetValue(section, "Design_Task", oneLine(r.name));
        win::DateTime start, end;
        const PlanDate e = ReadPlanDate(r.end, end);
        if (e == PlanDate::BadYear) shown.push_back({kPlanYearMessage, PlanMessage::YearStop});
        PlanDate s = PlanDate::Empty;
        if (!r.start.empty()) {
            s = ReadPlanDate(r.start, start);
            if (s == PlanDate::BadYear) shown.push_back({kPlanYearMessage, PlanMessage::YearStop});
        }
        // A template keeps the length of a task and not its dates: 2024-3-1 to 2024-3-15 is stored
        // as 14. Without two readable dates it is 0.
        stored &= ini.SetValueI(section, "Period",
                                s == PlanDate::Ok && e == PlanDate::Ok ? PlanDaysBetween(start, end) : 0);
        stored &= ini.SetValue(section, "TASK_LEADER", oneLine(r.leader));
        stored &= ini.SetValue(section, "Remarks", oneLine(r.remarks));
        stored &= ini.SetValue(section, "TASK_SPEC", oneLine(r.spec));
    }
    return stored && ini.WriteFile();
}

// The days from the first to the last date that ReadPlanDate accepts, 25201.
int MaxPlanPeriod() { return int(civilDays(2038, 12, 31) - civilDays(1970, 1, 1)); }

// Tasks are gathered aside and handed over at the end, so after false the caller's list is empty
// and never half filled.
bool ReadPlanTemplate(const std::string& path, std::vector<PlanTemplateTask>& tasks) {
    tasks.clear();
    CIniStore ini;
    ini.SetPath(path);
    if (!ini.ReadFile()) return false;
    const int n = ini.KeyCount();
    std::vector<PlanTemplateTask> read;
    for (int i = 1; i <= n; ++i) {
        const std::string section = format("Work%d", i);
        PlanTemplateTask t;
        t.name = ini.GetValue(section, "Design_Task");
        // A section without a period counts as 0 days.
        t.period = ini.GetValueI(section, "Period", 0);
        // The grid takes dates of 1970 to 2038 only, and the end date is
        // counted from today with this many days.
        if (t.period < 0 || t.period > MaxPlanPeriod()) return false;
        t.leader = ini.GetValue(section, "TASK_LEADER");
        t.remarks = ini.GetValue(section, "Remarks");
        t.spec = ini.GetValue(section, "TASK_SPEC");
        read.push_back(std::move(t));
    }
    tasks = std::move(read);
    return true;
}

}  // namespace helm
