// The first-run screen on which a new account picks its starting desk.
import { useEffect, useRef, useState } from 'react';
import { Bitcoin, Globe } from 'lucide-react';
import { track } from '../../core/analytics/track';
import { sendAppEvent } from '../../core/events/appEvents';
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { ONBOARDING_TEMPLATE_SHOWN_KEY } from '../../core/persist/keys';
import { storageSet } from '../../core/persist/localStore';
import { flags } from '../../core/platform';
import { cardChips, TEMPLATES, templateDescription, templateName, type DashboardTemplate } from '../../workspace';
import type { TemplateResult } from '../../workspace';
import { DragStrip } from '../SignInScreen';
import './onboarding.css';

export interface DeskScreenProps {
  onDone: () => void;
  /** Puts the chosen desk in place (the desk operations in the app). */
  apply: (templateId: string) => TemplateResult | undefined;
  templates?: readonly DashboardTemplate[];
}

export function DeskScreen({ onDone, apply, templates = TEMPLATES }: DeskScreenProps) {
  const t = useTranslate();
  const lang = useLanguage();
  const [selected, setSelected] = useState<string | null>(templates.some((x) => x.id === 'macro') ? 'macro' : null);
  const shown = useRef(false);
  const busy = useRef(false);

  useEffect(() => {
    // Once per opening, also when development re-runs effects.
    if (shown.current) return;
    shown.current = true;
    track('onboarding_template_picker_shown');
  }, []);

  const choose = () => {
    if (!selected || busy.current) return;
    busy.current = true;
    let result: TemplateResult | undefined;
    try {
      result = apply(selected);
    } catch (e) {
      // The step still completes: the user reaches the terminal with its default desk.
      console.warn('[Veko:onboarding] applying the desk failed', e);
    }
    track('onboarding_template_picked', { templateId: selected });
    storageSet(ONBOARDING_TEMPLATE_SHOWN_KEY, '1');
    sendAppEvent('veko:onboarding-template-applied', { templateId: selected, workspaceId: result?.workspaceId ?? null });
    onDone();
  };

  return (
    <div className="vo-desk" data-testid="desk-screen">
      {flags.isMac ? <DragStrip /> : null}
      <main className="vo-desk-body">
        <h1 id="vo-desk-heading">{t('onboarding.pickDeskHeading')}</h1>
        <p className="vo-desk-sub">{t('onboarding.pickDeskSubheading')}</p>
        <ul className="vo-cards" aria-labelledby="vo-desk-heading">
          {templates.map((tpl) => {
            const name = templateName(tpl, lang);
            const chips = cardChips(tpl.layout, lang);
            const Icon = tpl.icon === 'Bitcoin' ? Bitcoin : Globe;
            return (
              <li key={tpl.id}>
                <button
                  type="button"
                  className="vo-card"
                  data-template={tpl.id}
                  aria-pressed={selected === tpl.id}
                  onClick={() => setSelected(tpl.id)}
                >
                  <span className="vo-card-head">
                    <Icon aria-hidden="true" width={22} height={22} />
                    <span className="vo-card-name">{name}</span>
                    <span className="vo-card-count">
                      {tpl.layout.length} {t('onboarding.widgets')}
                    </span>
                  </span>
                  <span className="vo-card-desc">{templateDescription(tpl, lang)}</span>
                  <span className="vo-chips">
                    {chips.names.map((chip, k) => (
                      <span key={k} className="vo-chip">
                        {chip}
                      </span>
                    ))}
                    {chips.more > 0 ? (
                      <span className="vo-chip vo-chip-more">
                        +{chips.more}
                      </span>
                    ) : null}
                  </span>
                </button>
              </li>
            );
          })}
        </ul>
        <button type="button" className="vk-button vk-button-primary vo-continue" disabled={!selected} onClick={choose}>
          {t('onboarding.continue')}
        </button>
      </main>
    </div>
  );
}
