/*
 * Translates a shortcode name, written without its colons, into the emoji it stands for. The pairs
 * sit in a constant array that is easy to read and extend; the first lookup copies them into a
 * hash, and from then on each lookup is a single exact match there. The order and grouping of the
 * array serve the reader only, since the hash does not keep them. Adding an emoji takes one new
 * entry and no other change.
 */
#include "common/emoji_shortcodes.h"

#include <QHash>

namespace richtext {

namespace {

// One name and its emoji. Several names may share an emoji, each with an entry of its own, as
// "thumbsup" and "+1" do. A name should appear once: the hash keeps one value per key, so a later
// entry with the same name would replace the earlier one.
struct Shortcode {
    // Plain ASCII, without the colons. Not just letters: "100", "+1", "-1" and "1st_place_medal"
    // are names too, so code that looks for shortcodes in a text has to let digits, signs and
    // underscores through for these to be found.
    const char *name;
    // A string and not a single character, because the length varies. In a QString the star takes
    // one UTF-16 unit, the smile two, and a flag such as "cn" four, as it is made of two regional
    // indicator symbols.
    const char *emoji; // UTF-8
};

// Faces, hands and hearts first, then the things notices talk about
// (network, devices, time, money, warnings), then a few flags.
constexpr Shortcode kShortcodes[] = {
    {"smile", "😄"}, {"smiley", "😃"}, {"grinning", "😀"}, {"grin", "😁"}, {"laughing", "😆"}, {"satisfied", "😆"},
    {"sweat_smile", "😅"}, {"joy", "😂"}, {"rofl", "🤣"}, {"blush", "😊"}, {"relaxed", "☺️"}, {"innocent", "😇"},
    {"slightly_smiling_face", "🙂"}, {"upside_down_face", "🙃"}, {"wink", "😉"}, {"relieved", "😌"},
    {"heart_eyes", "😍"}, {"star_struck", "🤩"}, {"kissing_heart", "😘"}, {"yum", "😋"}, {"stuck_out_tongue", "😛"},
    {"stuck_out_tongue_winking_eye", "😜"}, {"stuck_out_tongue_closed_eyes", "😝"}, {"money_mouth_face", "🤑"},
    {"hugs", "🤗"}, {"shushing_face", "🤫"}, {"thinking", "🤔"}, {"zipper_mouth_face", "🤐"},
    {"neutral_face", "😐"}, {"expressionless", "😑"}, {"no_mouth", "😶"}, {"smirk", "😏"}, {"unamused", "😒"},
    {"roll_eyes", "🙄"}, {"grimacing", "😬"}, {"pensive", "😔"}, {"sleepy", "😪"}, {"sleeping", "😴"},
    {"mask", "😷"}, {"face_with_thermometer", "🤒"}, {"dizzy_face", "😵"}, {"cowboy_hat_face", "🤠"},
    {"partying_face", "🥳"}, {"sunglasses", "😎"}, {"nerd_face", "🤓"}, {"confused", "😕"}, {"worried", "😟"},
    {"slightly_frowning_face", "🙁"}, {"frowning_face", "☹️"}, {"open_mouth", "😮"}, {"hushed", "😯"},
    {"astonished", "😲"}, {"flushed", "😳"}, {"pleading_face", "🥺"}, {"cry", "😢"}, {"sob", "😭"},
    {"scream", "😱"}, {"confounded", "😖"}, {"persevere", "😣"}, {"disappointed", "😞"}, {"sweat", "😓"},
    {"weary", "😩"}, {"tired_face", "😫"}, {"yawning_face", "🥱"}, {"triumph", "😤"}, {"rage", "😡"},
    {"angry", "😠"}, {"skull", "💀"}, {"hankey", "💩"}, {"poop", "💩"}, {"clown_face", "🤡"}, {"ghost", "👻"},
    {"alien", "👽"}, {"robot", "🤖"}, {"see_no_evil", "🙈"}, {"hear_no_evil", "🙉"}, {"speak_no_evil", "🙊"},
    {"heart", "❤️"}, {"orange_heart", "🧡"}, {"yellow_heart", "💛"}, {"green_heart", "💚"}, {"blue_heart", "💙"},
    {"purple_heart", "💜"}, {"black_heart", "🖤"}, {"white_heart", "🤍"}, {"broken_heart", "💔"},
    {"two_hearts", "💕"}, {"sparkling_heart", "💖"}, {"heartbeat", "💓"}, {"100", "💯"}, {"boom", "💥"},
    {"collision", "💥"}, {"dizzy", "💫"}, {"sweat_drops", "💦"}, {"zzz", "💤"}, {"speech_balloon", "💬"},
    {"thought_balloon", "💭"}, {"wave", "👋"}, {"ok_hand", "👌"}, {"+1", "👍"}, {"thumbsup", "👍"}, {"-1", "👎"},
    {"thumbsdown", "👎"}, {"fist", "✊"}, {"fist_oncoming", "👊"}, {"facepunch", "👊"}, {"punch", "👊"},
    {"clap", "👏"}, {"raised_hands", "🙌"}, {"open_hands", "👐"}, {"pray", "🙏"}, {"handshake", "🤝"},
    {"muscle", "💪"}, {"point_up", "☝️"}, {"point_up_2", "👆"}, {"point_down", "👇"}, {"point_left", "👈"},
    {"point_right", "👉"}, {"v", "✌️"}, {"crossed_fingers", "🤞"}, {"raised_hand", "✋"}, {"hand", "✋"},
    {"writing_hand", "✍️"}, {"eyes", "👀"}, {"brain", "🧠"}, {"fire", "🔥"}, {"star", "⭐"}, {"star2", "🌟"},
    {"sparkles", "✨"}, {"zap", "⚡"}, {"sunny", "☀️"}, {"cloud", "☁️"}, {"umbrella", "☔"}, {"snowflake", "❄️"},
    {"rainbow", "🌈"}, {"ocean", "🌊"}, {"droplet", "💧"}, {"earth_africa", "🌍"}, {"earth_americas", "🌎"},
    {"earth_asia", "🌏"}, {"globe_with_meridians", "🌐"}, {"rocket", "🚀"}, {"airplane", "✈️"}, {"car", "🚗"},
    {"train", "🚋"}, {"ship", "🚢"}, {"house", "🏠"}, {"office", "🏢"}, {"school", "🏫"}, {"gift", "🎁"},
    {"tada", "🎉"}, {"confetti_ball", "🎊"}, {"balloon", "🎈"}, {"birthday", "🎂"}, {"christmas_tree", "🎄"},
    {"jack_o_lantern", "🎃"}, {"santa", "🎅"}, {"fireworks", "🎆"}, {"trophy", "🏆"}, {"medal_sports", "🏅"},
    {"1st_place_medal", "🥇"}, {"2nd_place_medal", "🥈"}, {"3rd_place_medal", "🥉"}, {"crown", "👑"},
    {"gem", "💎"}, {"moneybag", "💰"}, {"dollar", "💵"}, {"yen", "💴"}, {"euro", "💶"}, {"credit_card", "💳"},
    {"chart", "💹"}, {"bell", "🔔"}, {"no_bell", "🔕"}, {"loudspeaker", "📢"}, {"mega", "📣"}, {"email", "📧"},
    {"envelope", "✉️"}, {"incoming_envelope", "📨"}, {"mailbox", "📫"}, {"phone", "☎️"}, {"telephone", "☎️"},
    {"iphone", "📱"}, {"calling", "📲"}, {"computer", "💻"}, {"desktop_computer", "🖥️"}, {"keyboard", "⌨️"},
    {"signal_strength", "📶"}, {"satellite", "📡"}, {"battery", "🔋"}, {"electric_plug", "🔌"},
    {"link", "🔗"}, {"lock", "🔒"}, {"unlock", "🔓"}, {"key", "🔑"}, {"closed_lock_with_key", "🔐"},
    {"shield", "🛡️"}, {"gear", "⚙️"}, {"wrench", "🔧"}, {"hammer", "🔨"}, {"hammer_and_wrench", "🛠️"},
    {"nut_and_bolt", "🔩"}, {"bulb", "💡"}, {"flashlight", "🔦"}, {"mag", "🔍"}, {"mag_right", "🔎"},
    {"book", "📖"}, {"open_book", "📖"}, {"books", "📚"}, {"memo", "📝"}, {"pencil", "📝"}, {"pencil2", "✏️"},
    {"page_facing_up", "📄"}, {"clipboard", "📋"}, {"calendar", "📆"}, {"date", "📅"}, {"file_folder", "📁"},
    {"chart_with_upwards_trend", "📈"}, {"chart_with_downwards_trend", "📉"}, {"bar_chart", "📊"},
    {"pushpin", "📌"}, {"round_pushpin", "📍"}, {"paperclip", "📎"}, {"package", "📦"}, {"inbox_tray", "📥"},
    {"outbox_tray", "📤"}, {"hourglass", "⌛"}, {"hourglass_flowing_sand", "⏳"}, {"watch", "⌚"},
    {"alarm_clock", "⏰"}, {"stopwatch", "⏱️"}, {"timer_clock", "⏲️"}, {"clock3", "🕒"}, {"warning", "⚠️"},
    {"no_entry", "⛔"}, {"no_entry_sign", "🚫"}, {"construction", "🚧"}, {"rotating_light", "🚨"},
    {"x", "❌"}, {"negative_squared_cross_mark", "❎"}, {"heavy_check_mark", "✔️"}, {"white_check_mark", "✅"},
    {"ballot_box_with_check", "☑️"}, {"heavy_multiplication_x", "✖️"}, {"heavy_plus_sign", "➕"},
    {"heavy_minus_sign", "➖"}, {"question", "❓"}, {"grey_question", "❔"}, {"exclamation", "❗"},
    {"heavy_exclamation_mark", "❗"}, {"grey_exclamation", "❕"}, {"bangbang", "‼️"}, {"interrobang", "⁉️"},
    {"information_source", "ℹ️"}, {"new", "🆕"}, {"free", "🆓"}, {"up", "🆙"}, {"cool", "🆒"}, {"ok", "🆗"},
    {"sos", "🆘"}, {"vs", "🆚"}, {"hot", "🌶️"}, {"red_circle", "🔴"}, {"orange_circle", "🟠"},
    {"yellow_circle", "🟡"}, {"green_circle", "🟢"}, {"large_blue_circle", "🔵"}, {"blue_circle", "🔵"},
    {"purple_circle", "🟣"}, {"white_circle", "⚪"}, {"black_circle", "⚫"}, {"arrow_right", "➡️"},
    {"arrow_left", "⬅️"}, {"arrow_up", "⬆️"}, {"arrow_down", "⬇️"}, {"arrow_forward", "▶️"},
    {"arrows_counterclockwise", "🔄"}, {"repeat", "🔁"}, {"recycle", "♻️"}, {"checkered_flag", "🏁"},
    {"triangular_flag_on_post", "🚩"}, {"white_flag", "🏳️"}, {"coffee", "☕"}, {"tea", "🍵"}, {"beer", "🍺"},
    {"beers", "🍻"}, {"pizza", "🍕"}, {"hamburger", "🍔"}, {"cake", "🍰"}, {"apple", "🍎"}, {"watermelon", "🍉"},
    {"dog", "🐶"}, {"cat", "🐱"}, {"rabbit", "🐰"}, {"panda_face", "🐼"}, {"unicorn", "🦄"}, {"penguin", "🐧"},
    {"turtle", "🐢"}, {"snail", "🐌"}, {"rose", "🌹"}, {"cherry_blossom", "🌸"}, {"sunflower", "🌻"},
    {"four_leaf_clover", "🍀"}, {"seedling", "🌱"}, {"snowman", "⛄"}, {"movie_camera", "🎥"},
    {"video_game", "🎮"}, {"musical_note", "🎵"}, {"notes", "🎶"}, {"headphones", "🎧"}, {"microphone", "🎤"},
    {"tv", "📺"}, {"radio", "📻"}, {"camera", "📷"}, {"art", "🎨"}, {"dart", "🎯"}, {"game_die", "🎲"},
    {"cn", "🇨🇳"}, {"us", "🇺🇸"}, {"jp", "🇯🇵"}, {"kr", "🇰🇷"}, {"ru", "🇷🇺"}, {"gb", "🇬🇧"}, {"uk", "🇬🇧"},
    {"de", "🇩🇪"}, {"fr", "🇫🇷"}, {"it", "🇮🇹"}, {"es", "🇪🇸"}, {"hong_kong", "🇭🇰"}, {"taiwan", "🇹🇼"},
    {"singapore", "🇸🇬"}, {"vietnam", "🇻🇳"}, {"indonesia", "🇮🇩"}, {"thailand", "🇹🇭"}, {"india", "🇮🇳"},
    {"canada", "🇨🇦"}, {"australia", "🇦🇺"},
};

} // namespace

// The whole name must match, letter case included: "smile" is found, while "Smile" and ":smile:"
// are not. There is no match on a prefix either, so "heart" and "heart_eyes" cannot be mixed up.
// An unknown or empty name gives a null QString, which lets the caller tell that there is nothing
// to put in and keep the text as it was written.
QString emojiForShortcode(QStringView name)
{
    // Built on the first call and constant afterwards. The language runs the initializer once even
    // if several threads arrive together, and the later ones wait for it to finish.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> out;
        // Room for all entries at once, so the hash need not grow and rehash while it is filled.
        out.reserve(int(std::size(kShortcodes)));
        // The two conversions differ on purpose: Latin-1 is enough for the ASCII names, but
        // reading the emoji that way would turn each of its UTF-8 bytes into a separate character.
        for (const Shortcode &s : kShortcodes) out.insert(QString::fromLatin1(s.name), QString::fromUtf8(s.emoji));
        return out;
    }();
    // The hash is keyed by QString, so the view is copied into one for the lookup. value() returns
    // a default QString for a missing key and, unlike operator[] on a hash that can be changed,
    // adds no entry.
    return table.value(name.toString());
}

} // namespace richtext
