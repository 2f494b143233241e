Больничный лист: "Записать" отдаёт поля в doc_frm и закрывает окно, "Отказ" и Esc закрывают без ответа.

@КНОПКА-ЦВЕТНАЯ1 Записать
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#STRFILE('coun_frm', '')
#V1:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.'))
#V2:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-ДАТА2.ЗНАЧЕНИЕ.'))
#V3:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.'))
#V4:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.'))
#V5:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.'))
#V6:=ALLTRIM(FIL_PARAM('tek_sod', H+'ВВОД-СТРОКА4.ЗНАЧЕНИЕ.'))
#IF CTOD(V2) < CTOD(V1)
#MESSAGE('Дата окончания раньше даты начала', '', '')
#ELSE
#IF CTON(V3) <= 0
#V3:=NTOC(CTOD(V2) - CTOD(V1) + 1)
#ENDI
#T:=''
#T:=T+H+'DATA1.ЗНАЧЕНИЕ.|'+V1+'|'+L
#T:=T+H+'DATA2.ЗНАЧЕНИЕ.|'+V2+'|'+L
#T:=T+H+'KOL_D.ЗНАЧЕНИЕ.|'+NTOC(CTON(V3)*1)+'|'+L
#T:=T+H+'NBOL.ЗНАЧЕНИЕ.|'+V4+'|'+L
#T:=T+H+'MET.ЗНАЧЕНИЕ.|'+V5+'|'+L
#T:=T+H+'DIAG.ЗНАЧЕНИЕ.|'+V6+'|'+L
#STRFILE('doc_frm', T)
#STRFILE('coun_frm', H+'ВЫХОД ИЗ КАРТОЧКИ.')
#ENDI
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ1 конец

@КНОПКА-ЦВЕТНАЯ2 Отказ: закрыть без записи
#STRFILE('coun_frm', CHR(35)+'ВЫХОД ИЗ КАРТОЧКИ.')
#rez:=0
#
@КНОПКА-ЦВЕТНАЯ2 конец
