import { useId, useState, type InputHTMLAttributes, type ReactNode } from 'react';

export const isEmailValid = (email: string) => email.includes('@');

interface FieldProps extends Omit<InputHTMLAttributes<HTMLInputElement>, 'onChange' | 'value'> {
  label: string;
  value: string;
  onChange: (value: string) => void;
  error?: string | null;
  hint?: ReactNode;
  onLeave?: () => void;
  trailing?: ReactNode;
}

export function Field({ label, value, onChange, error, hint, onLeave, trailing, ...input }: FieldProps) {
  const id = useId();
  const errorId = `${id}-error`;
  return (
    <div className="veko-auth__field">
      <label htmlFor={id}>{label}</label>
      <div className="veko-auth__input">
        <input
          id={id}
          value={value}
          onChange={(e) => onChange(e.target.value)}
          onBlur={onLeave}
          aria-invalid={error ? true : undefined}
          aria-describedby={error ? errorId : undefined}
          {...input}
        />
        {trailing}
      </div>
      {error ? (
        <div id={errorId} className="veko-auth__field-error" role="alert">
          {error}
        </div>
      ) : hint ? (
        <div className="veko-auth__hint">{hint}</div>
      ) : null}
    </div>
  );
}

interface PasswordProps extends Omit<FieldProps, 'type' | 'trailing'> {
  showLabel: string;
  hideLabel: string;
}

export function PasswordField({ showLabel, hideLabel, ...field }: PasswordProps) {
  const [shown, setShown] = useState(false);
  return (
    <Field
      {...field}
      type={shown ? 'text' : 'password'}
      trailing={
        <button type="button" className="veko-auth__reveal" aria-label={shown ? hideLabel : showLabel} aria-pressed={shown} onClick={() => setShown((s) => !s)}>
          {shown ? '◡' : '◉'}
        </button>
      }
    />
  );
}

/** Tracks which fields were left, for showing their messages. */
export function useVisited<K extends string>() {
  const [visited, setVisited] = useState<Partial<Record<K, boolean>>>({});
  const [submitted, setSubmitted] = useState(false);
  return {
    leave: (k: K) => () => setVisited((v) => (v[k] ? v : { ...v, [k]: true })),
    shown: (k: K) => submitted || !!visited[k],
    submit: () => setSubmitted(true),
  };
}

export function Logo() {
  return (
    <div className="veko-auth__logo" aria-hidden="true">
      <svg width="40" height="40" viewBox="0 0 40 40">
        <rect width="40" height="40" rx="9" fill="#d4a84b" />
        <path d="M11 12 L20 29 L29 12" stroke="#0b0d10" strokeWidth="4" fill="none" strokeLinejoin="round" />
      </svg>
    </div>
  );
}

export function Spinner() {
  return <span className="veko-auth__spinner" role="progressbar" aria-busy="true" />;
}
