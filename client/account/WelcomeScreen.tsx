import { useEffect, useRef } from 'react';
import { track } from '../core/analytics/track';
import { useTranslate } from '../core/i18n/useLanguage';
import { flags } from '../core/platform';
import { openExternal } from '../core/shell/opener';
import { authConfig } from './authConfig';
import { Logo } from './fields';
import { DragStrip } from './SignInScreen';
import './account.css';

export function WelcomeScreen({ onChoose }: { onChoose: (mode: 'login' | 'register') => void }) {
  const t = useTranslate();
  const shown = useRef(false);
  useEffect(() => {
    // Once per opening, also when development re-runs effects.
    if (shown.current) return;
    shown.current = true;
    track('welcome_screen_shown');
  }, []);
  const link = (url: string, label: string) =>
    url ? (
      <a
        href={url}
        target="_blank"
        rel="noopener noreferrer"
        onClick={(e) => {
          e.preventDefault();
          void openExternal(url);
        }}
      >
        {label}
      </a>
    ) : null;
  return (
    <div className="veko-auth veko-auth--welcome" data-testid="welcome-screen">
      {flags.isMac ? <DragStrip /> : null}
      <main className="veko-auth__body">
        <Logo />
        <h1>{t('welcome.heading')}</h1>
        <ul className="veko-auth__bullets">
          <li>{t('welcome.bullets.ai')}</li>
          <li>{t('welcome.bullets.sec')}</li>
          <li>{t('welcome.bullets.agents')}</li>
        </ul>
        <button type="button" className="veko-auth__submit" autoFocus onClick={() => onChoose('register')}>
          {t('welcome.getStarted')}
        </button>
        <p className="veko-auth__disclaimer">{t('welcome.disclaimer')}</p>
        <button
          type="button"
          className="veko-auth__link"
          onClick={() => {
            track('auth_modal_shown', { source: 'login_link' });
            onChoose('login');
          }}
        >
          {t('welcome.haveAccount')}
        </button>
        <footer className="veko-auth__footer">
          {link(authConfig.termsUrl, t('welcome.terms'))}
          {link(authConfig.privacyUrl, t('welcome.privacy'))}
        </footer>
      </main>
    </div>
  );
}
