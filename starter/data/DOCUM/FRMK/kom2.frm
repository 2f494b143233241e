#// Командировка: поля строки из doc_buf
#H:=CHR(35)
#L:=CHR(13)+CHR(10)
#S:=''
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA1.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-ДАТА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA2.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-ДАТА2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'NOMKOM.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА1.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'DATA3.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА2.ЗНАЧЕНИЕ.:='+V
#V:=ALLTRIM(FIL_PARAM('doc_buf', H+'KOM.ЗНАЧЕНИЕ.'))
#S:=S+H+'ВВОД-СТРОКА3.ЗНАЧЕНИЕ.:='+V
#STRFILE('coun_frm', S)
