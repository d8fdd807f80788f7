// The settings a project brings that run a program, let other computers in or aim keystrokes: they take
// effect only once this user chose or allowed them here (project_consent.h). The window asks as such a
// project opens; a job refuses them and says so.

#include "app/library/project_consent.h"
#include "app/library/song_text.h"
#include "app/main_window/main_app.h"
#include "framework/controls/message_window.h"
#include "framework/dialogs/builder/dialogs_install.h"
#include "framework/platform/path.h"
#include "framework/window/framework_gui.h"

#include <cstdio>

namespace {

// A project path (narrow path form) as UTF-16.
String project_path_wide(const String& path)
{
    String wide;
    if (!path.is_empty())
        path_to_wide(path, wide);
    return wide;
}

} // namespace

ConsentOptions MainApp::consent_options_get() const
{
    ConsentOptions options;
    option_controls.consent_options_read(options);
    return options;
}

bool MainApp::consent_is_job() const
{
    return command_line_action || framework_unattended_get();
}

void MainApp::consent_project_loaded(const String& path)
{
    // The fields hold the values just read (or the defaults): none of them is another value's shown form.
    option_controls.consent_fields_forget();
    consent.project_loaded(
        project.project_open_flag ? project_path_wide(path) : String(), consent_options_get());
    m_consent_told = false;
}

void MainApp::consent_ask()
{
    if (consent_is_job() || !project.project_open_flag)
        return;
    const ConsentOptions now = consent_options_get();
    const std::vector<ConsentKind> kinds = consent.unanswered_get(now);
    if (kinds.empty())
        return;
    // The values came with the file: each is shown whole on a line or two (consent_setting_text), so
    // that nothing in it (a run of blanks, a line break, a direction override) hides its end or pushes
    // the answers away.
    std::vector<std::string> settings;
    for (const ConsentKind kind : kinds)
        settings.push_back(consent_setting_text(kind, consent_value_get(now, kind)));
    const std::string shown
        = consent_text_shown(utf8_from_wide(project_path_wide(project.project_path)), CONSENT_SHOWN_LIMIT);
    // The answer is for the project the question names and the values it shows, whatever is open by
    // the time it comes.
    const ConsentAsked asked = consent.asked_get(kinds, now);
    // The careful answer comes first: it has the focus and is the default, so Enter or Space keeps the
    // settings from taking effect.
    MessageWindow question;
    question.answer_add({ String(CONSENT_DECLINE_TEXT) });
    question.answer_add({ String(CONSENT_ALLOW_TEXT) });
    // Over the main window, or alone while it is not shown yet (a project named on the command line or
    // reopened at start is read before the window shows).
    const int32_t answer = question.run_wide(message_owner_get(), wide_from_utf8(CONSENT_CAPTION),
        wide_from_utf8(consent_question_text(shown, settings)),
        message_flags::FIRST_DEFAULT | message_flags::CANCELLABLE | message_flags::ICON_WARNING);
    if (answer == 0 || answer == 1)
        consent.answer(asked, answer == 1 ? ConsentAnswer::Allowed : ConsentAnswer::Declined);
    if (is_valid(this))
        command_states_refresh();
}

bool MainApp::setting_allowed(ConsentKind kind)
{
    const ConsentOptions now = consent_options_get();
    if (consent.is_allowed(kind, now))
        return true;
    if (consent_is_job()) {
        (void)consent_job_check({ kind });
        return false;
    }
    message_show_wide(wide_from_utf8("Error"),
        wide_from_utf8(consent_window_refusal_text(consent_setting_text(kind, consent_value_get(now, kind)))),
        0, message_flags::ICON_ERROR);
    return false;
}

bool MainApp::consent_job_check(const std::vector<ConsentKind>& kinds)
{
    const ConsentOptions now = consent_options_get();
    std::vector<std::string> refused;
    ConsentRefusalPlace place;
    place.project_path = utf8_from_wide(project_path_wide(project.project_path));
    place.display = !framework_unattended_get();
    for (const ConsentKind kind : kinds)
        if (!consent.is_allowed(kind, now)) {
            refused.push_back(consent_setting_text(kind, consent_value_get(now, kind)));
            place.declined = place.declined || consent.is_declined(kind, now);
        }
    if (refused.empty())
        return true;
    if (!m_consent_told) {
        m_consent_told = true;
        message_show_wide(wide_from_utf8(CONSENT_CAPTION),
            wide_from_utf8(consent_job_refusal_text(refused, place)), 0, message_flags::ICON_ERROR);
    }
    return false;
}

bool MainApp::consent_terminal_ask()
{
    const ConsentOptions now = consent_options_get();
    const std::vector<ConsentKind> kinds = consent.refused_get(now);
    const std::string shown
        = consent_text_shown(utf8_from_wide(project_path_wide(project.project_path)), CONSENT_SHOWN_LIMIT);
    if (kinds.empty()) {
        std::printf("The project \"%s\" brings no settings that wait for this user's word here.\n",
            consent_text_shown(shown).c_str());
        return true;
    }
    std::vector<std::string> settings;
    for (const ConsentKind kind : kinds)
        settings.push_back(consent_setting_text(kind, consent_value_get(now, kind)));
    std::fputs(consent_terminal_question_text(shown, settings).c_str(), stdout);
    std::fflush(stdout);
    char typed[256];
    if (!std::fgets(typed, sizeof typed, stdin)) {
        std::fputs("\nNothing was answered.\n", stdout);
        return true;
    }
    const bool allowed = consent_terminal_answer_allows(typed);
    // The question was asked without the project's turn, so that jobs on the project went on while the
    // person thought; the answer is stored with it, after any job that has it now.
    FileTurn turn;
    if (!project.project_turn_take(turn, project.project_path, 0))
        return false;
    consent.answer(kinds, now, allowed ? ConsentAnswer::Allowed : ConsentAnswer::Declined);
    std::fputs(allowed ? "Allowed for this project.\n" : "Not allowed.\n", stdout);
    return true;
}

void MainApp::consent_marks_refresh()
{
    // Nobody sees the tabs of a run without a display; laying them out again would load the drawing
    // libraries for nothing.
    if (framework_unattended_get())
        return;
    const std::vector<ConsentKind> refused = consent.refused_get(consent_options_get());
    // A refused value shows in its field as the question shows it, so that a field shows all of what an
    // edit of it would allow.
    option_controls.consent_fields_show(refused);
    if (!option_controls.consent_marks_set(refused) || !has_handle())
        return;
    relayout();
    invalidate();
}

void MainApp::consent_chosen(ConsentKind kind)
{
    // What the fields show becomes their values first: an edit never allows a part of a value that its
    // field did not show.
    option_controls.consent_fields_seen(kind);
    consent.chosen_set(kind);
}

void MainProject::on_project_save_finished(const String& path, bool saved)
{
    TembrolaProject::on_project_save_finished(path, saved);
    // Only what is allowed already is kept (a job allows nothing new).
    if (saved)
        m_app.consent.project_saved(project_path_wide(path), m_app.consent_options_get());
}
