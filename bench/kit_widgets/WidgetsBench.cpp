// Menus and text fields: a press on a title until the menu's popup has its first frame on the
// screen (20 items, and 500 font-family-like items), one wheel step of the 500-item menu until it
// is on the screen, and one key typed into a field (its handling and redrawing). Baselines in the
// same run: a bare popup window of the same size made and shown to its first frame, the popup
// redrawn whole without any menu work, and a view that only appends the byte and draws the text.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kit/app/Message.h"
#include "kit/interface/Menu.h"
#include "kit/interface/MenuBar.h"
#include "kit/interface/MenuItem.h"
#include "kit/interface/MenuWindow.h"
#include "kit/interface/TextView.h"
#include "kit/interface/Window.h"
#include "kit/server/ServerTesting.h"
#include "tests/support/window/WindowHarness.h"

namespace inject = kit_private::testing;

namespace {

struct MenuSetup {
    BWindow *window;
    BMenuBar *bar;
    BPoint title;
};

MenuSetup MakeMenuWindow(int32 items)
{
    BWindow *window = new BWindow(BRect(50, 50, 649, 449), "bench", B_DOCUMENT_WINDOW, 0);
    BMenuBar *bar = new BMenuBar(BRect(0, 0, 599, 14), "TopMenu");
    BMenu *menu = new BMenu("Font Name");
    for (int32 i = 0; i < items; i++) {
        std::string label = "Family Name Number " + std::to_string(i);
        menu->AddItem(new BMenuItem(label.c_str(), new BMessage('font')));
    }
    bar->AddItem(menu);
    window->AddChild(bar);
    test_window::show_and_settle(window);
    window->Lock();
    BRect r = bar->ItemAt(0)->Frame();
    window->Unlock();
    return MenuSetup{window, bar, BPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)};
}

BWindow *OpenPopup(MenuSetup &s)
{
    s.window->Lock();
    BMenu *open = s.bar->OpenMenuAt(0);
    BWindow *popup = open ? open->PopupWindow() : nullptr;
    s.window->Unlock();
    return popup;
}

void OpenMenu(benchmark::State &state, int32 items)
{
    MenuSetup s = MakeMenuWindow(items);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        inject::inject_mouse_move(s.window, s.title, 0);
        inject::inject_mouse_button(s.window, s.title, 1, true);
        inject::inject_mouse_button(s.window, s.title, 1, false);
        test_window::settle(s.window);
        BWindow *popup = OpenPopup(s);
        if (popup == nullptr) {
            state.SkipWithError("the menu did not open");
            break;
        }
        test_window::settle(popup);  // drawn and presented
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        s.window->Lock();
        s.bar->CloseMenus();
        s.window->Unlock();
        test_window::settle(s.window);
    }
    test_window::quit(s.window);
}

void BM_OpenMenu20(benchmark::State &state)
{
    OpenMenu(state, 20);
}
BENCHMARK(BM_OpenMenu20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_OpenMenu500(benchmark::State &state)
{
    OpenMenu(state, 500);
}
BENCHMARK(BM_OpenMenu500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Baseline: a popup window with one plain view, made and shown until its first frame.
void BM_BarePopupWindow(benchmark::State &state)
{
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        BWindow *popup = new BWindow(BRect(60, 80, 259, 499), "bare", B_NO_BORDER_WINDOW_LOOK,
                                     B_NORMAL_WINDOW_FEEL, B_POPUP_WINDOW | B_AVOID_FOCUS);
        BView *view = new BView(popup->Bounds(), "plain", B_FOLLOW_ALL, B_WILL_DRAW);
        view->SetViewColor(232, 232, 232);
        popup->AddChild(view);
        test_window::show_and_settle(popup);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        test_window::quit(popup);
    }
}
BENCHMARK(BM_BarePopupWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_ScrollMenu500(benchmark::State &state)
{
    MenuSetup s = MakeMenuWindow(500);
    s.window->Lock();
    s.bar->StartMenuBar(0, true, false);
    s.window->Unlock();
    test_window::settle(s.window);
    BWindow *popup = OpenPopup(s);
    test_window::settle(popup);
    float direction = -1;  // down first (SDL's sense: negative turns towards the user)
    int32 steps = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        inject::inject_mouse_move(popup, BPoint(40, 200), 0);
        inject::inject_wheel(popup, 0, direction);
        test_window::settle(popup);     // forwarded to the bar's window
        test_window::settle(s.window);  // scrolled there
        test_window::settle(popup);     // redrawn and presented
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (++steps % 100 == 0)
            direction = -direction;
    }
    s.window->Lock();
    s.bar->CloseMenus();
    s.window->Unlock();
    test_window::quit(s.window);
}
BENCHMARK(BM_ScrollMenu500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Baseline: the open 500-item menu's popup redrawn whole, without forwarding or scrolling.
void BM_RedrawMenuPopup(benchmark::State &state)
{
    MenuSetup s = MakeMenuWindow(500);
    s.window->Lock();
    s.bar->StartMenuBar(0, true, false);
    s.window->Unlock();
    test_window::settle(s.window);
    BWindow *popup = OpenPopup(s);
    test_window::settle(popup);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        popup->Lock();
        popup->ChildAt(0)->Invalidate();
        popup->Unlock();
        test_window::settle(popup);
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    s.window->Lock();
    s.bar->CloseMenus();
    s.window->Unlock();
    test_window::quit(s.window);
}
BENCHMARK(BM_RedrawMenuPopup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// One key typed into a field: the field's KeyDown and the window drawing the change, measured on
// the window's own terms (locked, as its thread would be).
void BM_TypeIntoField(benchmark::State &state)
{
    BWindow *window = new BWindow(BRect(50, 50, 549, 99), "field", B_DOCUMENT_WINDOW, 0);
    BTextView *field = new BTextView(BRect(0, 0, 499, 21), "field", BRect(2, 3, 497, 19),
                                     B_FOLLOW_ALL, B_WILL_DRAW | B_NAVIGABLE);
    window->AddChild(field);
    field->MakeFocus(true);
    test_window::show_and_settle(window);
    window->Lock();
    int32 typed = 0;
    for (auto _ : state) {
        field->KeyDown("x", 1);
        window->UpdateIfNeeded();
        if (++typed % 200 == 0)
            field->SetText("");  // keep a realistic field length
    }
    window->Unlock();
    test_window::quit(window);
}
BENCHMARK(BM_TypeIntoField)->Unit(benchmark::kMicrosecond);

// Baseline: a view that only appends the byte and draws the whole text.
class AppendView : public BView {
public:
    explicit AppendView(BRect frame) : BView(frame, "append", B_FOLLOW_ALL, B_WILL_DRAW) {}
    void KeyDown(const char *bytes, int32 n) override
    {
        text.append(bytes, n);
        Invalidate();
    }
    void Draw(BRect) override
    {
        SetHighColor(0, 0, 0);
        DrawString(text.c_str(), BPoint(2, 15));
    }
    std::string text;
};

void BM_TypeBaseline(benchmark::State &state)
{
    BWindow *window = new BWindow(BRect(50, 50, 549, 99), "append", B_DOCUMENT_WINDOW, 0);
    AppendView *view = new AppendView(BRect(0, 0, 499, 21));
    window->AddChild(view);
    view->MakeFocus(true);
    test_window::show_and_settle(window);
    window->Lock();
    int32 typed = 0;
    for (auto _ : state) {
        view->KeyDown("x", 1);
        window->UpdateIfNeeded();
        if (++typed % 200 == 0)
            view->text.clear();
    }
    window->Unlock();
    test_window::quit(window);
}
BENCHMARK(BM_TypeBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
