// The "module" screen of the shell: the workspace of the current module, rebuilt from the
// view memory whenever the module or the training mode changes. The shell hands it the
// screens of other units that a record sheet opens.
import { moduleParId } from '../catalogue';
import { useShell } from '../../kit/contexte';
import { enregistrerFichier } from '../../native/files';
import { DocumentsDuModule } from '../../documents/DocumentsModule';
import { sessionCollaborateur } from '../../sharing/sessionCollaborateur';
import { EspaceTravail } from './EspaceTravail';
import type { VueRepartition } from './VueFiche';

export function EcranModule(p: { vueRepartition: VueRepartition }) {
  const shell = useShell();
  const module = moduleParId(shell.module);
  if (!module) return null;
  return (
    <DocumentsDuModule
      key={`${module.id}-${shell.modeFormation ? 'formation' : 'operationnel'}`}
      module={module}
      structure={shell.structure}
    >
      {(demanderDocument) => (
        <EspaceTravail
          module={module}
          utilisateur={shell.compte.identifiant}
          droits={shell.droits}
          devise={shell.structure.devise || 'FCFA'}
          nomOrganisme={shell.structure.nomOrganisme}
          modeFormation={shell.modeFormation}
          collaborateur={shell.collaborateur ? sessionCollaborateur().connexion : undefined}
          enregistrerFichier={enregistrerFichier}
          ouvrirFormation={() => shell.definirModeFormation(true)}
          signalerChangementDonnees={shell.signalerChangementDonnees}
          signalerSousVue={shell.signalerSousVue}
          signalerFormulaireModifie={shell.signalerFormulaireModifie}
          enregistrerRetour={shell.enregistrerRetour}
          demanderDocument={demanderDocument}
          vueRepartition={p.vueRepartition}
        />
      )}
    </DocumentsDuModule>
  );
}
