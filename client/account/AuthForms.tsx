import { useState, type FormEvent } from 'react';
import { useStore } from 'zustand';
import { AuthStore } from '../core/auth/authStore';
import { useTranslate } from '../core/i18n/useLanguage';
import { Field, Logo, PasswordField, Spinner, isEmailValid, useVisited } from './fields';
import { SocialButtons } from './SocialButtons';

function useSession() {
  const error = useStore(AuthStore, (s) => s.error);
  const isLoading = useStore(AuthStore, (s) => s.isLoading);
  /** Wraps a setter so typing clears a shown session error. */
  const typing = (set: (v: string) => void) => (v: string) => {
    if (AuthStore.getState().error) AuthStore.getState().clearError();
    set(v);
  };
  return { error, isLoading, typing };
}

export function ErrorBox({ error }: { error: string | null }) {
  return error ? (
    <div className="veko-auth__error" role="alert">
      {error}
    </div>
  ) : null;
}

function EmailToggle({ open, onToggle, showLabel, hideLabel }: { open: boolean; onToggle: () => void; showLabel: string; hideLabel: string }) {
  return (
    <button type="button" className="veko-auth__toggle" aria-expanded={open} onClick={onToggle}>
      {open ? hideLabel : showLabel}
    </button>
  );
}

export function LoginForm({ onForgot, onRegister }: { onForgot: (email: string) => void; onRegister: () => void }) {
  const t = useTranslate();
  const { error, isLoading, typing } = useSession();
  const [showEmail, setShowEmail] = useState(false);
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const v = useVisited<'email' | 'password'>();
  const emailOk = isEmailValid(email);
  const passwordOk = password.length > 0;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    v.submit();
    if (emailOk && passwordOk && !AuthStore.getState().isLoading) void AuthStore.getState().login(email, password);
  };
  return (
    <div className="veko-auth__form" data-mode="login">
      <Logo />
      <h1>{t('auth.login.title')}</h1>
      <ErrorBox error={error} />
      <SocialButtons intent="login" />
      <div className="veko-auth__divider">{t('auth.dividerLogin')}</div>
      <EmailToggle open={showEmail} onToggle={() => setShowEmail((s) => !s)} showLabel={t('auth.login.emailOption')} hideLabel={t('auth.login.hideEmail')} />
      {showEmail ? (
        <form onSubmit={submit} noValidate>
          <Field
            label={t('auth.login.emailLabel')}
            placeholder={t('auth.login.emailPlaceholder')}
            type="email"
            autoComplete="email"
            value={email}
            onChange={typing(setEmail)}
            onLeave={v.leave('email')}
            error={v.shown('email') && email && !emailOk ? t('auth.login.errEmailInvalid') : null}
          />
          <PasswordField
            label={t('auth.login.passwordLabel')}
            placeholder={t('auth.login.passwordPlaceholder')}
            autoComplete="current-password"
            value={password}
            onChange={typing(setPassword)}
            onLeave={v.leave('password')}
            showLabel={t('auth.login.showPassword')}
            hideLabel={t('auth.login.hidePassword')}
            error={v.shown('password') && !passwordOk ? t('auth.login.errPasswordRequired') : null}
          />
          <button type="button" className="veko-auth__link" onClick={() => onForgot(email)}>
            {t('auth.login.forgot')}
          </button>
          <button type="submit" className="veko-auth__submit" disabled={!emailOk || !passwordOk || isLoading} aria-label={t('auth.login.submit')}>
            {isLoading ? <Spinner /> : t('auth.login.submit')}
          </button>
        </form>
      ) : null}
      <p className="veko-auth__switch">
        {t('auth.login.noAccount')}{' '}
        <button type="button" className="veko-auth__link" onClick={onRegister}>
          {t('auth.login.createOne')}
        </button>
      </p>
    </div>
  );
}

export function RegisterForm({ onLogin }: { onLogin: () => void }) {
  const t = useTranslate();
  const { error, isLoading, typing } = useSession();
  const [showEmail, setShowEmail] = useState(false);
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirm, setConfirm] = useState('');
  const v = useVisited<'email' | 'password' | 'confirm'>();
  const emailOk = isEmailValid(email);
  const lengthOk = password.length >= 8;
  const matchOk = confirm === password;
  const submit = (e: FormEvent) => {
    e.preventDefault();
    v.submit();
    if (!emailOk || !lengthOk || !matchOk || AuthStore.getState().isLoading) return;
    const trimmed = name.trim();
    void AuthStore.getState().register(email, password, trimmed || undefined);
  };
  return (
    <div className="veko-auth__form" data-mode="register">
      <Logo />
      <h1>{t('auth.register.title')}</h1>
      <ErrorBox error={error} />
      <SocialButtons intent="register" />
      <div className="veko-auth__divider">{t('auth.register.dividerText')}</div>
      <EmailToggle open={showEmail} onToggle={() => setShowEmail((s) => !s)} showLabel={t('auth.register.emailOption')} hideLabel={t('auth.register.hideEmail')} />
      {showEmail ? (
        <form onSubmit={submit} noValidate>
          <Field label={t('auth.register.nameLabel')} placeholder={t('auth.register.namePlaceholder')} autoComplete="name" value={name} onChange={typing(setName)} />
          <Field
            label={t('auth.register.emailLabel')}
            placeholder={t('auth.register.emailPlaceholder')}
            type="email"
            autoComplete="email"
            value={email}
            onChange={typing(setEmail)}
            onLeave={v.leave('email')}
            error={v.shown('email') && email && !emailOk ? t('auth.register.errEmailInvalid') : null}
          />
          <PasswordField
            label={t('auth.register.passwordLabel')}
            placeholder={t('auth.register.passwordPlaceholder')}
            autoComplete="new-password"
            value={password}
            onChange={typing(setPassword)}
            onLeave={v.leave('password')}
            showLabel={t('auth.register.showPassword')}
            hideLabel={t('auth.register.hidePassword')}
            hint={t('auth.register.passwordHint')}
            error={v.shown('password') && password && !lengthOk ? t('auth.register.errPasswordShort') : null}
          />
          <PasswordField
            label={t('auth.register.confirmLabel')}
            placeholder={t('auth.register.confirmPlaceholder')}
            autoComplete="new-password"
            value={confirm}
            onChange={typing(setConfirm)}
            onLeave={v.leave('confirm')}
            showLabel={t('auth.register.showConfirm')}
            hideLabel={t('auth.register.hideConfirm')}
            error={v.shown('confirm') && confirm && !matchOk ? t('auth.register.errPasswordsMismatch') : null}
          />
          <button type="submit" className="veko-auth__submit" disabled={!emailOk || !lengthOk || !matchOk || isLoading} aria-label={t('auth.register.submit')}>
            {isLoading ? <Spinner /> : t('auth.register.submit')}
          </button>
        </form>
      ) : null}
      <p className="veko-auth__switch">
        {t('auth.register.haveAccount')}{' '}
        <button type="button" className="veko-auth__link" onClick={onLogin}>
          {t('auth.register.signIn')}
        </button>
      </p>
    </div>
  );
}

export function ForgotForm({ initialEmail, onLogin }: { initialEmail: string; onLogin: () => void }) {
  const t = useTranslate();
  const { error, isLoading, typing } = useSession();
  const [email, setEmail] = useState(initialEmail);
  const [sent, setSent] = useState(false);
  const v = useVisited<'email'>();
  const emailOk = isEmailValid(email);
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    v.submit();
    if (!emailOk || AuthStore.getState().isLoading) return;
    try {
      await AuthStore.getState().forgotPassword(email);
      setSent(true);
    } catch {
      // the store shows the error; the form stays
    }
  };
  if (sent) {
    return (
      <div className="veko-auth__form" data-mode="forgot-sent">
        <Logo />
        <div className="veko-auth__check" aria-hidden="true">
          ✓
        </div>
        <p role="status">{t('auth.forgot.sent')}</p>
        <button type="button" className="veko-auth__submit" onClick={onLogin}>
          {t('auth.forgot.back')}
        </button>
      </div>
    );
  }
  return (
    <div className="veko-auth__form" data-mode="forgot">
      <Logo />
      <h1>{t('auth.forgot.title')}</h1>
      <ErrorBox error={error} />
      <p>{t('auth.forgot.subtitle')}</p>
      <form onSubmit={submit} noValidate>
        <Field
          label={t('auth.forgot.emailLabel')}
          placeholder={t('auth.forgot.emailPlaceholder')}
          type="email"
          autoComplete="email"
          autoFocus
          value={email}
          onChange={typing(setEmail)}
          onLeave={v.leave('email')}
          error={v.shown('email') && email && !emailOk ? t('auth.forgot.errEmailInvalid') : null}
        />
        <button type="submit" className="veko-auth__submit" disabled={!emailOk || isLoading} aria-label={t('auth.forgot.submit')}>
          {isLoading ? <Spinner /> : t('auth.forgot.submit')}
        </button>
      </form>
      <p className="veko-auth__switch">
        {t('auth.forgot.remember')}{' '}
        <button type="button" className="veko-auth__link" onClick={onLogin}>
          {t('auth.forgot.signIn')}
        </button>
      </p>
    </div>
  );
}
