#// Увольнение: поля строки из doc_buf
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#S:=''
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DOL.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'D_DOL.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'OSN.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA1.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-ДАТА2.ЗНАЧЕНИЕ.:='+V
#STRFILE('coun_frm', S)
