import { moduleParId } from '../catalogue';
import { useShell } from '../../kit/contexte';
import { ECRANS } from './navigation';

/** Screens whose content arrives with a later piece of work: their heading only. */
export function EcranProvisoire() {
  const shell = useShell();
  const titre =
    shell.ecran === 'module' ? (moduleParId(shell.module)?.nom ?? ECRANS.module.titre) : ECRANS[shell.ecran].titre;
  return (
    <div className="ecran-provisoire">
      <h1 className={`titre-page${ECRANS[shell.ecran].barreContexte ? ' masque-sur-telephone' : ''}`}>{titre}</h1>
    </div>
  );
}
