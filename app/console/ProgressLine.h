#pragma once

#include <functional>
#include <ostream>
#include <string>

namespace dyx
{

// One line of progress on a terminal, drawn again in place: "rendering [####      ] 42%, 3 of 8
// files done". It takes the terminal's width as it is at each drawing, so that it follows a
// resize, and stays short of the last column, so that it never wraps: a narrow terminal gets a
// shorter bar, then no detail, then no bar.
class ProgressLine
{
public:
    // The terminal's width in columns, asked at every drawing; 0 when it is not known.
    using Width = std::function<int()>;

    explicit ProgressLine(std::ostream& err, Width width = StderrColumns);

    // `percent` 0 to 100; `detail` follows the figure (", 3 of 8 files done") when there is room.
    void Show(const std::string& label, int percent, const std::string& detail = {});
    // Clears the line, when one is drawn, so that what follows starts clean.
    void Wipe();
    bool Shown() const { return mShown; }

    // The line as drawn in `columns` columns: at most columns - 1 characters.
    static std::string Fit(const std::string& label, int percent, const std::string& detail, int columns);
    // The width of the terminal stderr goes to; 0 when it is no terminal or does not say.
    static int StderrColumns();

private:
    std::ostream& mErr;
    Width mWidth;
    bool mShown = false;
};

} // namespace dyx
