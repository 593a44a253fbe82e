// Writing a sharing: on this device all the cash-box records go in one transaction of the
// record store (with their journal entries); where there is no batch path (a collaborator's
// browser) they go one by one, and a refusal says how many were written before it. The
// records not written are offered again by the screen, which writes them the same way.
import type { DefinitionModule, ValeursEnregistrement } from '../catalogue';
import { texteErreur } from '../erreurs';
import type { SourceDonnees } from '../workspace/source';

export interface IssueEcriture {
  readonly ok: boolean;
  /** Records written (all of them, or those written before a failure). */
  readonly ecrits: number;
  readonly message: string;
}

const fiches = (n: number): string => `${n} fiche${n > 1 ? 's' : ''} de caisse`;

export interface OptionsEcriture {
  /** The records are the missing ones of a sharing already begun. */
  readonly complement?: boolean;
}

export async function ecrireRepartition(
  source: SourceDonnees,
  module: DefinitionModule,
  valeurs: readonly ValeursEnregistrement[],
  options: OptionsEcriture = {},
): Promise<IssueEcriture> {
  const total = valeurs.length;
  const reussi = (): IssueEcriture => ({
    ok: true,
    ecrits: total,
    message: options.complement
      ? `Répartition complétée : ${fiches(total)} écrite${total > 1 ? 's' : ''}, en attente de solde.`
      : `Répartition enregistrée : ${fiches(total)} « Partage défraiements artistes » (${total - 1} artiste${total - 1 > 1 ? 's' : ''} et la part de la troupe), en attente de solde.`,
  });
  if (source.sauverLot) {
    let faits = 0;
    try {
      await source.sauverLot(module, valeurs, async (n) => {
        faits = n;
      });
      return reussi();
    } catch (e) {
      return {
        ok: false,
        ecrits: faits,
        message:
          faits === 0
            ? `Répartition non enregistrée : ${texteErreur(e)}. Aucune fiche de caisse n'a été écrite.`
            : `Répartition interrompue : ${texteErreur(e)}. ${fiches(faits)} sur ${total} déjà écrite(s).`,
      };
    }
  }
  let ecrits = 0;
  for (const v of valeurs) {
    let refus: string | null = null;
    try {
      const r = await source.sauver(module, v, null);
      if (!r.ok) refus = r.message || 'Enregistrement refusé.';
    } catch (e) {
      refus = texteErreur(e);
    }
    if (refus !== null) {
      const phrase = /[.!?…]$/.test(refus) ? refus : `${refus}.`;
      return {
        ok: false,
        ecrits,
        message: `Répartition interrompue : ${phrase} ${fiches(ecrits)} sur ${total} écrite(s) avant le refus ; les fiches manquantes restent à écrire depuis cet écran.`,
      };
    }
    ecrits++;
  }
  return reussi();
}
