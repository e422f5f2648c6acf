#pragma once
// What the image codecs say while one decode or encode runs on the calling thread, kept for
// the caller instead of reaching the terminal raw. libjpeg's messages and libpng's warnings
// arrive through Qt's message handler. libpng prints its errors to standard error itself
// (Qt gives it no error function), so for a PNG standard error is also redirected into a
// buffer while the codec runs; anything else written there meanwhile is passed on afterwards.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra {

class CodecMessages {
public:
    // Starts listening on this thread. format is Qt's name of the codec ("png", "jpeg").
    explicit CodecMessages(std::string_view format);
    ~CodecMessages();
    CodecMessages(const CodecMessages&) = delete;
    CodecMessages& operator=(const CodecMessages&) = delete;

    // Stops listening and returns what the codec said, one line per message, in order.
    std::vector<std::string> take();

    // The messages as one text ("a; b"), or fallback when there were none.
    static std::string joined(const std::vector<std::string>& messages, std::string fallback);

private:
    struct StandardErrorCapture;
    void stop();

    std::vector<std::string> messages_;
    std::unique_ptr<StandardErrorCapture> standardError_;
    bool listening_ = true;
};

}  // namespace lumetra
