import { useEffect, useRef, useState, type FormEvent } from 'react';
import { useStore } from 'zustand';
import { AuthStore } from '../core/auth/authStore';
import { onAppEvent } from '../core/events/appEvents';
import { useTranslate } from '../core/i18n/useLanguage';
import { ErrorBox } from './AuthForms';
import { Field, Logo, PasswordField, Spinner, isEmailValid, useVisited } from './fields';
import { SocialButtons } from './SocialButtons';
import './account.css';

function typing(set: (v: string) => void) {
  return (v: string) => {
    if (AuthStore.getState().error) AuthStore.getState().clearError();
    set(v);
  };
}

function DialogRegister({ onLogin }: { onLogin: () => void }) {
  const t = useTranslate();
  const error = useStore(AuthStore, (s) => s.error);
  const isLoading = useStore(AuthStore, (s) => s.isLoading);
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const v = useVisited<'email' | 'password' | 'confirm'>();
  const ok = { email: isEmailValid(email), length: password.length >= 8, match: confirm === password };
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    v.submit();
    const auth = AuthStore.getState();
    if (!ok.email || !ok.length || !ok.match || auth.isLoading) return;
    const trimmed = name.trim() || undefined;
    if (auth.isGuest) await auth.upgradeGuest(email, password, trimmed).catch(() => {});
    else await auth.register(email, password, trimmed);
  };
  return (
    <>
      <Logo />
      <h2 id="veko-auth-dialog-title">{t('auth.dialog.registerTitle')}</h2>
      <ErrorBox error={error} />
      <SocialButtons intent="login" compact />
      <div className="veko-auth__divider">{t('auth.dialog.divider')}</div>
      <form onSubmit={submit} noValidate>
        <Field label={t('auth.dialog.nameLabel')} placeholder={t('auth.dialog.namePlaceholder')} autoFocus value={name} onChange={typing(setName)} />
        <Field
          label={t('auth.dialog.emailLabel')}
          placeholder={t('auth.dialog.emailPlaceholder')}
          type="email"
          value={email}
          onChange={typing(setEmail)}
          onLeave={v.leave('email')}
          error={v.shown('email') && email && !ok.email ? t('auth.dialog.errEmailInvalid') : null}
        />
        <PasswordField
          label={t('auth.dialog.passwordLabel')}
          placeholder={t('auth.dialog.passwordPlaceholder')}
          value={password}
          onChange={typing(setPassword)}
          onLeave={v.leave('password')}
          showLabel={t('auth.dialog.showPassword')}
          hideLabel={t('auth.dialog.hidePassword')}
          hint={t('auth.dialog.passwordHint')}
          error={v.shown('password') && password && !ok.length ? t('auth.dialog.errPasswordShort') : null}
        />
        <PasswordField
          label={t('auth.dialog.confirmLabel')}
          placeholder={t('auth.dialog.confirmPlaceholder')}
          value={confirm}
          onChange={typing(setConfirm)}
          onLeave={v.leave('confirm')}
          showLabel={t('auth.dialog.showPassword')}
          hideLabel={t('auth.dialog.hidePassword')}
          error={v.shown('confirm') && confirm && !ok.match ? t('auth.dialog.errPasswordsMismatch') : null}
        />
        <button type="submit" className="veko-auth__submit" disabled={!ok.email || !ok.length || !ok.match || isLoading} aria-label={t('auth.dialog.registerSubmit')}>
          {isLoading ? <Spinner /> : t('auth.dialog.registerSubmit')}
        </button>
      </form>
      <p className="veko-auth__switch">
        {t('auth.dialog.haveAccount')}{' '}
        <button type="button" className="veko-auth__link" onClick={onLogin}>
          {t('auth.dialog.signIn')}
        </button>
      </p>
    </>
  );
}

function DialogLogin({ onRegister }: { onRegister: () => void }) {
  const t = useTranslate();
  const error = useStore(AuthStore, (s) => s.error);
  const isLoading = useStore(AuthStore, (s) => s.isLoading);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const canSubmit = isEmailValid(email) && password.length > 0 && !isLoading;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    if (canSubmit) void AuthStore.getState().login(email, password);
  };
  return (
    <>
      <Logo />
      <h2 id="veko-auth-dialog-title">{t('auth.dialog.loginTitle')}</h2>
      <ErrorBox error={error} />
      <SocialButtons intent="login" compact />
      <form onSubmit={submit} noValidate>
        <Field label={t('auth.dialog.emailLabel')} placeholder={t('auth.dialog.emailPlaceholder')} type="email" autoFocus value={email} onChange={typing(setEmail)} />
        <PasswordField
          label={t('auth.dialog.passwordLabel')}
          placeholder={t('auth.dialog.loginPasswordPlaceholder')}
          value={password}
          onChange={typing(setPassword)}
          showLabel={t('auth.dialog.showPassword')}
          hideLabel={t('auth.dialog.hidePassword')}
        />
        <button type="submit" className="veko-auth__submit" disabled={!canSubmit} aria-label={t('auth.dialog.loginSubmit')}>
          {isLoading ? <Spinner /> : t('auth.dialog.loginSubmit')}
        </button>
      </form>
      <p className="veko-auth__switch">
        {t('auth.dialog.noAccount')}{' '}
        <button type="button" className="veko-auth__link" onClick={onRegister}>
          {t('auth.dialog.createOne')}
        </button>
      </p>
    </>
  );
}

/** Opened by "open-auth-modal" over the main shell; closes once the session is not a guest's. */
export function SignInDialog() {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const [mode, setMode] = useState<'register' | 'login'>('register');
  const isGuest = useStore(AuthStore, (s) => s.isGuest);
  const isAuthenticated = useStore(AuthStore, (s) => s.isAuthenticated);
  const wasGuest = useRef(isGuest);
  const ref = useRef<HTMLDivElement>(null);

  useEffect(
    () =>
      onAppEvent('open-auth-modal', () => {
        AuthStore.getState().clearError();
        setMode('register');
        setOpen(true);
      }),
    [],
  );
  useEffect(() => {
    // Closes by itself once the guest has become a registered user (or signed in as one).
    if (wasGuest.current && !isGuest && isAuthenticated) setOpen(false);
    wasGuest.current = isGuest;
  }, [isGuest, isAuthenticated]);
  useEffect(() => {
    if (!open) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [open]);

  if (!open) return null;
  const switchTo = (m: 'register' | 'login') => {
    AuthStore.getState().clearError();
    setMode(m);
  };
  return (
    <div className="veko-auth-dialog__backdrop">
      <div ref={ref} className="veko-auth veko-auth-dialog" role="dialog" aria-modal="true" aria-labelledby="veko-auth-dialog-title" data-testid="sign-in-dialog">
        <button type="button" className="veko-auth-dialog__close" aria-label={t('auth.dialog.close')} onClick={() => setOpen(false)}>
          ×
        </button>
        {mode === 'register' ? <DialogRegister onLogin={() => switchTo('login')} /> : <DialogLogin onRegister={() => switchTo('register')} />}
      </div>
    </div>
  );
}
