// The game's texts in its five languages: the localization kit's tables
// and the level table's comment files.
#include "managed/game/services/GameSettings.h"
#include "tools/databuild/GameAssets.h"
#include "tools/databuild/GameAssetsData.h"

#include <array>
#include <map>

namespace databuild
{
namespace
{
// A key and its text in en, ru, es, zh-Hans, zh-Hant.
struct TextRow
{
    // The key that LanguageTable writes in front of the "=". DescribeStep and
    // DescribeLevelTutorial ask for some of these keys by name, and "Tutorial.Group" gets the
    // level's group number added, so a key renamed here has to be renamed there too.
    const char* key;
    // The slot is the number LanguageIndex returns, so the order here has to match the order of
    // GameLanguages(). A row with fewer than five texts still compiles and leaves null pointers in
    // the last slots, and LanguageTable can't append those to a string.
    std::array<const char*, 5> texts;
};

// The one source for both GameTextKeys and LanguageTable, which walk it from first to last. That
// keeps the key list and every language's table equal in content and order.
const std::vector<TextRow>& TextRows()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A vector doesn't reject duplicates: a key entered twice would come out twice in the
    // key list and in each table. Texts have to stay free of line breaks, since a row becomes
    // exactly one line of the table.
    static const std::vector<TextRow> rows = {
        {"Menu.Play", {"Play", "Играть", "Jugar", "开始", "開始"}},
        {"Menu.Continue", {"Continue", "Продолжить", "Continuar", "继续", "繼續"}},
        {"Menu.Settings", {"Settings", "Настройки", "Ajustes", "设置", "設定"}},
        {"Menu.Skins", {"Skins", "Облики", "Aspectos", "皮肤", "造型"}},
        {"Menu.Editor", {"Editor", "Редактор", "Editor", "编辑器", "編輯器"}},
        {"Menu.Back", {"Back", "Назад", "Atrás", "返回", "返回"}},
        {"Menu.Loading", {"Loading...", "Загрузка...", "Cargando...", "加载中...", "載入中..."}},
        {"Settings.Title", {"Settings", "Настройки", "Ajustes", "设置", "設定"}},
        {"Settings.Music", {"Music", "Музыка", "Música", "音乐", "音樂"}},
        {"Settings.Sound", {"Sound", "Звук", "Sonido", "音效", "音效"}},
        {"Settings.Language", {"Language", "Язык", "Idioma", "语言", "語言"}},
        {"Settings.CurrentLanguage", {"English", "Русский", "Español", "简体中文", "繁體中文"}},
        {"Settings.Reset", {"Reset progress", "Сбросить прогресс", "Borrar progreso", "重置进度", "重設進度"}},
        {"Groups.Title", {"Levels", "Уровни", "Niveles", "关卡", "關卡"}},
        {"Groups.Title1", {"Meadow", "Луг", "Pradera", "草地", "草地"}},
        {"Groups.Title2", {"Canyon", "Каньон", "Cañón", "峡谷", "峽谷"}},
        {"Groups.Title3", {"Windy Hills", "Ветреные холмы", "Colinas ventosas", "风之丘", "風之丘"}},
        {"Groups.Title4", {"Orchard", "Сад", "Huerto", "果园", "果園"}},
        {"Groups.Title5", {"Summit", "Вершина", "Cumbre", "山顶", "山頂"}},
        {"Groups.Locked",
         {"Collect more stars to open", "Соберите больше звёзд", "Consigue más estrellas para abrir",
          "收集更多星星来解锁", "收集更多星星來解鎖"}},
        {"Groups.Stars", {"Stars", "Звёзды", "Estrellas", "星星", "星星"}},
        {"Levels.Title", {"Choose a level", "Выберите уровень", "Elige un nivel", "选择关卡", "選擇關卡"}},
        {"LevelEnd.OneStar", {"Done", "Готово", "Hecho", "完成", "完成"}},
        {"LevelEnd.TwoStars", {"Well done", "Хорошо", "Bien hecho", "干得好", "幹得好"}},
        {"LevelEnd.ThreeStars", {"Perfect", "Отлично", "Perfecto", "完美", "完美"}},
        {"LevelEnd.Failed",
         {"Out of throws", "Броски кончились", "Sin lanzamientos", "投掷次数用完了", "投擲次數用完了"}},
        {"LevelEnd.Next", {"Next", "Дальше", "Siguiente", "下一关", "下一關"}},
        {"LevelEnd.Retry", {"Retry", "Ещё раз", "Reintentar", "重试", "重試"}},
        {"LevelEnd.Menu", {"Menu", "Меню", "Menú", "菜单", "選單"}},
        {"Hud.Throws", {"Throws", "Броски", "Lanzamientos", "投掷", "投擲"}},
        {"Hud.Menu", {"Menu", "Меню", "Menú", "菜单", "選單"}},
        {"Hud.Hints", {"Hints", "Подсказки", "Pistas", "提示", "提示"}},
        {"Hud.Coins", {"Coins", "Монеты", "Monedas", "金币", "金幣"}},
        {"Hud.Hint", {"Hint", "Подсказка", "Pista", "提示", "提示"}},
        {"Hud.Retry", {"Retry", "Заново", "Repetir", "重来", "重來"}},
        {"Hud.Levels", {"Levels", "Уровни", "Niveles", "关卡", "關卡"}},
        {"Hud.Close", {"Close", "Закрыть", "Cerrar", "关闭", "關閉"}},
        {"Hud.Clear", {"Clear", "Убрать", "Quitar", "清除", "清除"}},
        {"Hud.NoHints", {"No hints left", "Подсказок нет", "No quedan pistas", "没有提示了", "沒有提示了"}},
        {"Hud.LeaveAsk", {"Leave this level?", "Покинуть уровень?", "¿Salir de este nivel?", "离开这一关？", "離開這一關？"}},
        {"Hud.Leave", {"Leave", "Выйти", "Salir", "离开", "離開"}},
        {"Hud.Stay", {"Stay", "Остаться", "Quedarse", "留下", "留下"}},
        {"Skins.Title", {"Skins", "Облики", "Aspectos", "皮肤", "造型"}},
        {"Skins.Select", {"Select", "Выбрать", "Elegir", "选择", "選擇"}},
        {"Skins.Locked", {"Locked", "Закрыто", "Bloqueado", "未解锁", "未解鎖"}},
        {"Rate.Title",
         {"Enjoying the game?", "Нравится игра?", "¿Te gusta el juego?", "喜欢这个游戏吗？", "喜歡這個遊戲嗎？"}},
        {"Rate.Message",
         {"Please take a moment to rate it.", "Пожалуйста, оцените её.", "Dedica un momento a valorarlo.",
          "请花一点时间给它评分。", "請花一點時間給它評分。"}},
        {"Rate.Rate", {"Rate now", "Оценить", "Valorar", "去评分", "去評分"}},
        {"Rate.Remind", {"Later", "Позже", "Más tarde", "稍后", "稍後"}},
        {"Rate.Decline", {"No, thanks", "Нет, спасибо", "No, gracias", "不用了", "不用了"}},
        {"Tutorial.Group1",
         {"Press the launcher: a ball appears on it. Pull the ball back and let go to throw it at the target.",
          "Нажмите на пусковую площадку: на ней появится шарик. Оттяните его назад и отпустите, чтобы бросить в цель.",
          "Pulsa el lanzador: aparece una bola en él. Tira de la bola hacia atrás y suéltala para lanzarla a la diana.",
          "按住发射器，球就会出现在上面。把球向后拉，松手就能把它投向目标。",
          "按住發射器，球就會出現在上面。把球向後拉，鬆手就能把它投向目標。"}},
        {"Tutorial.Group2",
         {"Walls bounce the ball: aim off them to reach a hidden target.",
          "Стены отбивают шарик: целься в них, чтобы достать скрытую цель.",
          "Las paredes hacen rebotar la bola: apunta a ellas para llegar a una diana oculta.",
          "墙会把球弹回：借墙反弹去击中藏起来的目标。", "牆會把球彈回：借牆反彈去擊中藏起來的目標。"}},
        {"Tutorial.Group3",
         {"Wind areas push the ball along: let them carry your throw.",
          "Ветер несёт шарик: пусть он подхватит ваш бросок.",
          "Las zonas de viento empujan la bola: deja que lleven tu lanzamiento.",
          "风区会推动球：让风带着你的投掷前进。", "風區會推動球：讓風帶著你的投擲前進。"}},
        {"Tutorial.Group4",
         {"Several targets: hit them all before you run out of throws.",
          "Несколько целей: поразите все, пока есть броски.",
          "Varias dianas: acierta a todas antes de quedarte sin lanzamientos.",
          "有好几个目标：在投掷用完之前把它们都击中。", "有好幾個目標：在投擲用完之前把它們都擊中。"}},
        {"Tutorial.Group5",
         {"A wall in the way? Throw high: a lob drops the ball over it onto the target.",
          "Стена на пути? Бросай высоко: навесной бросок перенесёт шарик через неё прямо в цель.",
          "¿Un muro en medio? Lanza alto: una bombeada deja caer la bola por encima, sobre la diana.",
          "有墙挡路？往高处投：高抛球会越过墙落到目标上。", "有牆擋路？往高處投：高拋球會越過牆落到目標上。"}},
        // The step also shows the hud's pebble, where the player first meets it.
        {"Tutorial.Throws",
         {"The row at the top shows the throws left. Clear stops the balls in play. Drag the pebble into the "
          "level to bounce the ball off it.",
          "Вверху видно, сколько бросков осталось. «Убрать» снимает шарики с поля. Перетащите камешек на "
          "уровень: шарик от него отскочит.",
          "Arriba ves los lanzamientos que quedan. Quitar retira las bolas en juego. Arrastra la piedrita al nivel: "
          "la bola rebota en ella.",
          "上方显示剩余的投掷次数。“清除”会移走场上的球。把小石子拖进关卡，球会被它弹开。",
          "上方顯示剩餘的投擲次數。「清除」會移走場上的球。把小石子拖進關卡，球會被它彈開。"}},
        {"Tutorial.Next", {"Got it", "Понятно", "Entendido", "知道了", "知道了"}},
        // The launcher's word on a short pull and the result panel's buttons.
        {"Launcher.ShortPull",
         {"Pull further back to throw", "Оттяните дальше, чтобы бросить", "Tira más hacia atrás para lanzar",
          "再往后拉一些才能投掷", "再往後拉一些才能投擲"}},
        {"LevelEnd.Replay", {"Replay", "Переиграть", "Repetir", "再玩一次", "再玩一次"}},
        {"LevelEnd.Back", {"Levels", "Уровни", "Niveles", "关卡", "關卡"}},
        {"Editor.New", {"New", "Новый", "Nuevo", "新建", "新增"}},
        {"Editor.Open", {"Open", "Открыть", "Abrir", "打开", "開啟"}},
        {"Editor.Save", {"Save", "Сохранить", "Guardar", "保存", "儲存"}},
        {"Editor.Play", {"Play", "Играть", "Jugar", "试玩", "試玩"}},
        {"Editor.Stop", {"Stop", "Стоп", "Parar", "停止", "停止"}},
        {"Editor.Delete", {"Delete", "Удалить", "Borrar", "删除", "刪除"}},
        {"Editor.Undo", {"Undo", "Отменить", "Deshacer", "撤销", "復原"}},
        {"Editor.Redo", {"Redo", "Повторить", "Rehacer", "重做", "重做"}},
        {"Editor.Cancel", {"Cancel", "Отмена", "Cancelar", "取消", "取消"}},
        {"Editor.FileName", {"File name", "Имя файла", "Nombre del archivo", "文件名", "檔案名稱"}},
    };
    return rows;
}

// Turns a language code into the slot used by TextRow::texts and by the outer array of
// CommentLines. The comparison is exact, so a code that differs only in case is not found.
int LanguageIndex(const std::string& code)
{
    const std::vector<GameLanguage>& languages = GameLanguages();
    // The position found here is used as a subscript without a range check, into arrays of five. A
    // sixth entry in GameLanguages() therefore needs a sixth text in each row and a sixth block of
    // remarks first.
    for (size_t i = 0; i < languages.size(); ++i)
        if (code == languages[i].code)
            return int(i);
    // Callers have to test for this before they cast to size_t, because -1 would turn into a huge
    // subscript.
    return -1;
}

// A few remarks for each group, in each language: the first block stands
// for every level of its group.
const std::array<std::array<std::vector<const char*>, 5>, 5>& CommentLines()
{
    // Indexed by language, then by group counted from zero, then by remark: [1][2] is the Russian
    // block for group 3. Languages and groups are fixed at five, but the innermost lists are
    // vectors, so a group may have more or fewer remarks without a change elsewhere. The doubled
    // braces are needed because std::array wraps a plain array, which takes a pair of its own.
    static const std::array<std::array<std::vector<const char*>, 5>, 5> lines = {{
        // English
        {{{"Nice day for a throw!", "Over here!", "Aim for me!"},
          {"Use the walls!", "I can hear you bouncing.", "Around the corner!"},
          {"Feel the breeze?", "Let the wind help you.", "Whoosh!"},
          {"Don't forget my friends!", "One at a time.", "Still standing!"},
          {"Up here!", "Make it count.", "So high up..."}}},
        // Russian
        {{{"Хороший денёк для броска!", "Я здесь!", "Целься в меня!"},
          {"Используй стены!", "Слышу, как ты скачешь.", "За углом!"},
          {"Чувствуешь ветерок?", "Пусть ветер поможет.", "Уууух!"},
          {"Не забудь моих друзей!", "По одному.", "Я ещё стою!"},
          {"Я наверху!", "Каждый бросок важен.", "Как высоко..."}}},
        // Spanish
        {{{"¡Buen día para lanzar!", "¡Aquí!", "¡Apunta hacia mí!"},
          {"¡Usa las paredes!", "Te oigo rebotar.", "¡A la vuelta de la esquina!"},
          {"¿Notas la brisa?", "Deja que el viento te ayude.", "¡Fiuuu!"},
          {"¡No olvides a mis amigos!", "De uno en uno.", "¡Sigo en pie!"},
          {"¡Aquí arriba!", "Que cuente.", "Qué alto..."}}},
        // Chinese, simplified
        {{{"投掷的好天气！", "在这里！", "瞄准我！"},
          {"利用墙壁！", "我听到你在弹跳。", "就在拐角！"},
          {"感觉到风了吗？", "让风帮帮你。", "呼——！"},
          {"别忘了我的朋友们！", "一个一个来。", "我还站着呢！"},
          {"在上面！", "每一下都要算数。", "好高啊……"}}},
        // Chinese, traditional
        {{{"投擲的好天氣！", "在這裡！", "瞄準我！"},
          {"利用牆壁！", "我聽到你在彈跳。", "就在轉角！"},
          {"感覺到風了嗎？", "讓風幫幫你。", "呼——！"},
          {"別忘了我的朋友們！", "一個一個來。", "我還站著呢！"},
          {"在上面！", "每一下都要算數。", "好高啊……"}}},
    }};
    return lines;
}
} // namespace

// Lists the keys without their texts, in row order, so that entry i is the key on line i of any
// table LanguageTable makes for a known language.
const std::vector<std::string>& GameTextKeys()
{
    // The lambda is called on the spot, which lets the whole list be filled as part of the
    // static's initialization. That runs once, and later calls return the same vector.
    static const std::vector<std::string> keys = []
    {
        std::vector<std::string> v;
        // Each key is copied from a C string into a std::string here, so a row's key must not be
        // null.
        for (const TextRow& row : TextRows())
            v.push_back(row.key);
        return v;
    }();
    return keys;
}

// Makes one language's table as text, one "key=text" line for each row. For the code whose slot is
// 2, the first line is "Menu.Play=Jugar".
std::string LanguageTable(const std::string& code)
{
    const int language = LanguageIndex(code);
    // An unknown code gives an empty string and no error, so a caller that needs to notice a
    // mistyped code has to check the result.
    if (language < 0)
        return {};
    std::string table;
    // Wrapping the key in std::string makes the "+" a string concatenation, as two C strings can't
    // be added. Nothing is escaped: the text goes in exactly as the row has it.
    for (const TextRow& row : TextRows())
        table += std::string(row.key) + "=" + row.texts[size_t(language)] + "\n";
    return table;
}

// Works from the system language number, unlike LanguageTable and CommentFile, which take a
// language code. The results are string literals, so the caller neither frees them nor has to copy
// them to keep them. A language added to the game needs a case here as well as its texts and
// remarks.
const char* CommentFileLanguageName(int32_t systemLanguage)
{
    // The names the level table lower-cases into "<name>-comments".
    switch (systemLanguage)
    {
        case Game::GameSettings::kLanguageEnglish:
            return "English";
        case Game::GameSettings::kLanguageRussian:
            return "Russian";
        case Game::GameSettings::kLanguageSpanish:
            return "Spanish";
        case Game::GameSettings::kLanguageChineseSimplified:
            return "ChineseSimplified";
        case Game::GameSettings::kLanguageChineseTraditional:
            return "ChineseTraditional";
        // Every other system language shares this result. It is a literal and not a null pointer,
        // so a std::string can be built from it without a check.
        default:
            return "";
    }
}

// Makes one language's comment file: a heading line, then for each group a marker line naming its
// levels, followed by that group's remarks. With three remarks to a group this comes to 1 + 5 * (1
// + 3) = 21 lines.
std::string CommentFile(const std::string& code)
{
    const int language = LanguageIndex(code);
    // As in LanguageTable, an unknown code gives an empty string, without even the heading line.
    if (language < 0)
        return {};
    std::string file = "// What the targets say, one block per group of levels.\n";
    // Counts from zero to index CommentLines, while the level names in the marker count groups
    // from one, hence the g + 1 below.
    for (int g = 0; g < 5; ++g)
    {
        std::string marker = "@";
        // The separator goes in front of each name but the first, so the line has no trailing
        // comma: for g = 1 it reads "@2_1, 2_2" and so on up to "2_20". The 20 is fixed here and
        // not read from the levels, so a group that grows past it has to be matched here. The
        // parentheses are needed because "?:" binds more loosely than "+".
        for (int l = 1; l <= 20; ++l)
            marker += (l > 1 ? ", " : "") + std::to_string(g + 1) + "_" + std::to_string(l);
        file += marker + "\n";
        // The remarks follow their marker directly, one to a line. A remark that began with "@"
        // would look just like a marker line in the file.
        for (const char* line : CommentLines()[size_t(language)][size_t(g)])
            file += std::string(line) + "\n";
    }
    return file;
}
} // namespace databuild
