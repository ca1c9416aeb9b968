import { useState } from 'react';
import { useStore } from 'zustand';
import { AuthStore } from '../core/auth/authStore';
import { useTranslate } from '../core/i18n/useLanguage';
import { flags } from '../core/platform';
import { startDragging } from '../core/shell/window';
import { ForgotForm, LoginForm, RegisterForm } from './AuthForms';
import './account.css';

export type AuthMode = 'login' | 'register' | 'forgot';

/** The 28-pixel strip that moves the window (the window has no system title bar). */
export function DragStrip() {
  return (
    <div
      className="veko-auth__drag"
      onMouseDown={(e) => {
        if (e.button === 0 && e.target === e.currentTarget) void startDragging();
      }}
    />
  );
}

interface SignInScreenProps {
  mode?: AuthMode;
  showGuest?: boolean;
  /** Told when the user switches between signing in and creating an account. */
  onModeChange?: (mode: 'login' | 'register') => void;
}

export function SignInScreen({ mode = 'register', showGuest = true, onModeChange }: SignInScreenProps) {
  const t = useTranslate();
  const [current, setCurrent] = useState<AuthMode>(mode);
  const [carriedEmail, setCarriedEmail] = useState('');
  const isLoading = useStore(AuthStore, (s) => s.isLoading);
  const switchTo = (m: AuthMode) => {
    AuthStore.getState().clearError();
    setCurrent(m);
    if (m !== 'forgot') onModeChange?.(m);
  };
  return (
    <div className="veko-auth veko-auth--screen" data-testid="sign-in-screen">
      {flags.isWebBuild ? null : <DragStrip />}
      <main className="veko-auth__body">
        {current === 'login' ? (
          <LoginForm
            onForgot={(email) => {
              setCarriedEmail(email);
              switchTo('forgot');
            }}
            onRegister={() => switchTo('register')}
          />
        ) : current === 'register' ? (
          <RegisterForm onLogin={() => switchTo('login')} />
        ) : (
          <ForgotForm initialEmail={carriedEmail} onLogin={() => switchTo('login')} />
        )}
        {showGuest ? (
          <button type="button" className="veko-auth__guest" disabled={isLoading} onClick={() => void AuthStore.getState().loginAsGuest()}>
            {t('auth.continueAsGuest')}
          </button>
        ) : null}
      </main>
    </div>
  );
}
